// Writes the plug-in's answers as CSV tables that load into a spreadsheet or a database as they
// are: episodes.csv (one row per input row, in input order), spells.csv (one row per spell, for
// methods that report a spell), unbundled.csv (one row per unbundled HRG), lists.csv (one row
// per element of every other list the method reports) and errors.csv (one row per error, with
// the file and line it belongs to). Lists are long tables because their length is known only
// once the last spell is answered, and a streaming writer must write its header first.
// Not thread-safe: one answer at a time.
#ifndef TESSEL_TOOLS_TABULAR_ANSWER_TABLES_H_
#define TESSEL_TOOLS_TABULAR_ANSWER_TABLES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tabular/column_layout.h"
#include "tabular/method_fields.h"
#include "tabular/spell_assembler.h"
#include "tabular/text_cells.h"

namespace tessel::tabular {

// The text of each table, appended to by AnswerTables::Add.
struct TableText {
  std::string episodes;
  std::string spells;
  std::string unbundled;
  std::string lists;
  std::string errors;
  void Clear() {
    episodes.clear();
    spells.clear();
    unbundled.clear();
    lists.clear();
    errors.clear();
  }
};

// The text of each table as AnswerTables::AddInPlace appends to it: the room made past each
// table's rows is kept from one answer to the next, so that it is made (and cleared) once
// rather than for every answer. A table's rows are the first used[t] bytes of texts[t], in
// the order of TableText's members; what lies past them is not the table's.
struct OpenTableText {
  std::string texts[5];
  std::size_t used[5] = {};
  std::string_view Rows(int table) const {
    return std::string_view(texts[table].data(), used[table]);
  }
  // Drops the rows of `table`, keeping its room.
  void Drop(int table) { used[table] = 0; }
};

// What a run summary counts of one answer, as AnswerTables::Add read it; the texts point into
// the answer it was given (or a copy of it) and are valid until the next Add, and while that
// answer's text is.
struct AnswerDigest {
  bool has_success = false;
  bool success = false;
  bool has_spell_hrg = false;
  std::string_view spell_hrg;
  std::vector<std::string_view> episode_hrgs;
  std::vector<std::pair<std::string_view, std::string_view>> errors;  // (Field, Message)
  std::string_view spell_days;      // "EpiDur" of the spell
  std::string_view spell_episodes;  // "EpiCount" of the spell
  void Clear();
};

class AnswerTables {
 public:
  // The names of the files, in the order of TableText's members.
  static const char* const kFileNames[5];

  // `input_names` name the inputs for errors.csv. REQUIRES: `options` outlives this object.
  AnswerTables(const MethodFields& fields, const TabularOptions& options, char delimiter,
               std::vector<std::string> input_names);

  // Whether the method reports a spell of its own (spells.csv is written only then).
  bool has_spells() const { return !spell_singles_.empty(); }
  // Each table's header line.
  void Headers(TableText* out) const;
  // The rows of one unit, given the plug-in's answer to its request (ignored when it has none).
  void Add(const SpellUnit& unit, std::string_view answer, TableText* out);
  // The same rows, appended to `out`'s.
  void AddInPlace(const SpellUnit& unit, std::string_view answer, OpenTableText* out);
  // What the last Add read of its answer.
  const AnswerDigest& digest() const { return digest_; }

 private:
  void Cell(std::string* out, std::string_view text) const;
  void EndRow(std::string* out) const;
  // One row written at the end of a table's text (answer_tables.cc).
  class Row;
  // The cells of one error: Field, Message, Value, Index, Section.
  struct ErrorCells {
    std::string_view cells[5];
    unsigned seen = 0;  // a bit for each name met: its first member is the one read
  };
  // What one answer object says, as a reader of its JSON would have it: the texts point into
  // the answer being read.
  struct Members {
    bool has_success = false;
    bool success = false;
    bool hrg_seen = false;  // the first member named HRG is the one counted
    bool has_hrg = false;
    std::string_view hrg;
    std::vector<ErrorCells> errors;
    std::vector<std::string_view> singles;
    std::vector<std::vector<std::string_view>> lists;
    void Clear();
  };
  // Slot of each output name: a single's index, or -1 - a list's index; `order` holds them in
  // the order the answers write them, `index` where each name is in `order`.
  struct Slots {
    std::vector<std::pair<std::string_view, int>> order;
    std::unordered_map<std::string_view, std::size_t> index;
    // The slot of `name`, trying the one after `*next` first; false for another name.
    bool Find(std::string_view name, std::size_t* next, int* slot) const;
    // Find's look-up when neither of its guesses is the name.
    bool FindByHash(std::string_view name, std::size_t* next, int* slot) const;
  };
  // Reads an answer's events into spell_ and episodes_ (answer_tables.cc).
  class Reader;
  // Reads the form the plug-in writes its answers in straight into spell_ and episodes_, as
  // Reader would have them, or gives up on text outside that form (answer_tables.cc).
  class CompactReader;
  // What the value of a member of an answer object goes to, as Reader::Name settles it.
  enum class Goes { kNowhere, kSuccess, kErrors, kEpisodes, kSingle, kList };
  // The member names of one kind of answer object (the spell, an episode) as CompactReader
  // looks for them: each with its quotes and colon, in the order the answers write them, so
  // that most names are told by comparing the text at hand with the one expected next.
  struct NamePlan {
    struct Name {
      std::string quoted;  // "Name":
      // Its first eight bytes (those past its end as 0) and which of them are its own, and
      // its last eight, as words: most names are told by two compares of a word.
      uint64_t head = 0, head_mask = 0, tail = 0;
      Goes goes = Goes::kNowhere;
      std::size_t slot = 0;  // the single or list it fills
      bool hrg = false;      // the counted HRG's name
    };
    // In the order the answers write them, then two that no text is, so that the two guesses
    // at a name need no bounds.
    std::vector<Name> names;
    std::unordered_map<std::string_view, std::size_t> index;  // by the name without quotes
  };
  // Makes into `*plan` (empty) the plan of an object whose outputs are `slots`.
  static void MakePlan(const Slots& slots, bool spell, NamePlan* plan);
  // Reads `answer` into spell_ and episodes_; when it is not one whole JSON object, as if no
  // answer had come.
  void Read(std::string_view answer);
  // The next episode of the answer, made blank.
  Members* NewEpisode();
  // The rows of Add, written through ends_.
  void AddRows(const SpellUnit& unit, std::string_view answer);
  // `lead` is the Spell and Episode cells of each row, as written, with their delimiters:
  // those of an episode's row in episodes.csv, or the spell's cell and a blank one.
  void AddErrors(const std::vector<ErrorCells>& errors, const UnitRow& row,
                 std::string_view lead);
  // `unbundled` is the index in `names` of the list that goes to unbundled.csv, or -1.
  void AddLists(const Members& members, const std::vector<std::string>& names, int unbundled,
                std::string_view lead);

  // Each table's text while Add writes its rows: the bytes past `used` are room made for them.
  struct TableEnd {
    std::string* text = nullptr;
    std::size_t used = 0;
  };
  // In the order of TableText's members.
  enum { kEpisodes, kSpells, kUnbundled, kLists, kErrors, kTables };

  const TabularOptions& options_;
  const char delimiter_;
  TableEnd ends_[kTables];
  const CsvFieldWriter cells_;
  // The first cell of an error of each input (its name), with its delimiter.
  std::vector<std::string> file_cells_;
  std::string spell_lead_;  // the unit's Spell cell and a blank Episode cell, as written
  std::vector<std::string> spell_singles_, spell_lists_;
  std::vector<std::string> episode_singles_, episode_lists_;
  int spell_unbundled_ = -1, episode_unbundled_ = -1;  // see AddLists
  Slots spell_slots_, episode_slots_;
  NamePlan spell_plan_, episode_plan_;
  int spell_days_slot_ = -1, spell_episodes_slot_ = -1;
  // The answer is read event by event straight into what the rows need, rather than into a
  // document first; every piece below is kept from answer to answer, so that reading one
  // rarely allocates.
  std::string text_;  // the answer, NUL-terminated for the in-place parse of one PlainJson
                      // does not read; what is read of it then points into it
  Members spell_;
  std::vector<Members> episodes_;  // the first episode_count_ are the answer's
  std::size_t episode_count_ = 0;
  // One open object or array of the answer being read, and what its next value fills.
  enum class Open { kObject, kErrors, kError, kList, kEpisodes, kOther };
  enum class Fills { kNothing, kSuccess, kErrors, kEpisodes, kSingle, kList, kCell };
  struct Frame {
    Open open;
    Members* members;  // the object's, or the one the array belongs to
    Fills fills = Fills::kNothing;  // what the value after the last name fills
    std::size_t slot = 0;           // which single, list or error cell
    bool hrg = false;               // that value is the counted HRG too
    std::size_t next = 0;           // the object's next slot, tried first for the next name
  };
  std::vector<Frame> frames_;  // the Reader's stack
  AnswerDigest digest_;
};

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_ANSWER_TABLES_H_
