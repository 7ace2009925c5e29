// Turns the rows of an extract into spells, each with the request text the plug-in groups.
// With a spell key, rows with the same key standing together form one spell (extracts come
// sorted by it); a key that comes back after another key is not grouped again: its rows are
// error rows naming the line where the key was first seen. Without a key each row is a spell
// of its own. Within a spell, episodes follow the order column's number where there is one,
// otherwise file order. Rows that cannot be read travel with the spell they stand in, so that
// every row keeps its place in input order. Keeps the open spell and, per key seen, 16 bytes.
// Not thread-safe.
#ifndef TESSEL_TOOLS_TABULAR_SPELL_ASSEMBLER_H_
#define TESSEL_TOOLS_TABULAR_SPELL_ASSEMBLER_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tabular/column_layout.h"
#include "tabular/csv_reader.h"
#include "tabular/method_fields.h"
#include "tabular/text_cells.h"

namespace tessel::tabular {

// One input row as the tables need it back.
struct UnitRow {
  int input = 0;     // which input file
  int64_t line = 0;  // the line it starts on
  // The leading cells of its episodes.csv row (key, order and kept columns), each followed by
  // the delimiter.
  std::string prefix;
  std::string error;  // why the row is not grouped; empty for a row grouped as an episode
  int episode = -1;   // its place among the request's episodes
};

// What goes to the plug-in as one request, and the rows it answers for. A unit with an empty
// request holds only rows that are not grouped.
struct SpellUnit {
  std::string spell_id;
  std::string request;
  std::vector<UnitRow> rows;  // in input order; from a scan-only assembler, the first only
  std::vector<std::string> episode_ids;  // in request order
  std::vector<std::size_t> episode_rows;  // the row of each episode, in request order

  // From a scan-only assembler, in place of the request and the rows' cells: the bytes its
  // records were read from (CsvRecord::raw), end to end, in one part per input they come from,
  // and what of the rows before it the unit's making needs.
  struct RawPart {
    int input = 0;
    int64_t line = 0;  // the line the part's bytes start on
    std::size_t bytes = 0;
  };
  std::string raw;
  std::vector<RawPart> raw_parts;
  uint64_t rows_before = 0;  // data rows of the run before its first
  std::string key_error;     // for the rows of a key that came back; empty otherwise
};

class SpellAssembler {
 public:
  // REQUIRES: `fields` and `options` outlive the assembler.
  SpellAssembler(const MethodFields& fields, const TabularOptions& options, char delimiter);
  // Its keys are views of its own text.
  SpellAssembler(const SpellAssembler&) = delete;
  SpellAssembler& operator=(const SpellAssembler&) = delete;

  // Starts input `input` (called `name` in messages) with its header row. False with *error
  // set when the header does not give the method what it needs; the input's rows must then not
  // be added.
  bool StartInput(int input, const std::string& name, const std::vector<std::string>& header,
                  std::string* error);

  // Adds the next record of the current input.
  void Add(const CsvRecord& record);
  // Ends the last input: the open spell is complete.
  void Finish();

  // Scan-only: units are cut as ever, but hold their rows' bytes (SpellUnit::raw) and each
  // row's place, no request and no cells, so that the process that reads the extract does
  // only what keeps spells whole and keys checked; Replay makes them whole where they are
  // grouped. REQUIRES: records carry their raw bytes (CsvReader::KeepRawBytes).
  void ScanOnly() { scan_only_ = true; }
  // How many leading fields of a row a scan-only assembler looks at, for the current input.
  std::size_t scanned_fields() const {
    return static_cast<std::size_t>(std::max(layout_.key_column, 0)) + 1;
  }

  // Starts making again a unit a scan-only assembler gave: the records of its raw parts are
  // then added (each part after StartInput of its input, where that changes), and Finish
  // makes the same unit, whole. The rows before it and whether its key came back are taken
  // from `scanned` rather than from what this assembler has seen.
  void BeginReplay(const SpellUnit& scanned);

  // The next complete unit, in input order; false when none is ready.
  bool TakeUnit(SpellUnit* unit);
  // Takes back a unit that is done with, so that the next ones reuse its room.
  void Recycle(SpellUnit&& unit);
  // The next complete unit where it lies, or null when none is ready: valid, and the next
  // unit, until PopUnit, which must come before any other call but PeekUnit. Reading units so
  // moves none (TakeUnit and Recycle move each twice).
  const SpellUnit* PeekUnit() const;
  // Drops the unit PeekUnit gives, keeping its room for a later unit.
  void PopUnit();

 private:
  struct Episode {
    // The episode's JSON members after its "Id", each with a comma: the first members_size
    // bytes. The room past them is kept from row to row, so that making room for the next
    // row's members clears no bytes that are then written over.
    std::string members;
    std::size_t members_size = 0;
    std::string id;       // from the Id column; empty when the position gives it
    bool has_order = false;
    double order = 0;
    std::size_t row = 0;
  };
  // First line (and input) of each spell key seen, by the key's hash. Extracts come sorted by
  // their key, so a key past every key seen so far (shorter keys first, then by their bytes)
  // is new without a look-up: it waits in a list, read in the order it was written, and goes
  // into the table only when a key that is not past them all must be looked up. A sorted
  // extract then never probes the table, which outgrows the caches on a large one.
  class SeenKeys {
   public:
    // The place of `key` if it was seen before; otherwise records `place` and returns 0.
    uint64_t FindOrAdd(std::string_view key, uint64_t place);

   private:
    // As FindOrAdd, in the table alone.
    uint64_t FindOrAddHashed(uint64_t hash, uint64_t place);
    static bool Past(std::string_view key, std::string_view last) {
      return key.size() != last.size() ? key.size() > last.size() : key > last;
    }

    std::vector<std::pair<uint64_t, uint64_t>> slots_;
    std::size_t used_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> waiting_;  // (hash, place), not yet in slots_
    std::string last_;  // the key past every other seen; empty before the first
    bool any_ = false;
  };

  void AddErrorRow(const CsvRecord& record, std::string error);
  // Puts `row`, read from `record`, into the open unit.
  void PushRow(const CsvRecord& record, UnitRow&& row);
  void OpenUnit(std::string_view spell_id);
  // Makes the ring twice as large (at least 4), its ready units first.
  void GrowRing();
  // Empties every member of `unit` but its request, which CloseUnit always sets, keeping
  // their room.
  static void ClearUnit(SpellUnit* unit);
  void CloseUnit();
  // Sets `*prefix` to the row's UnitRow::prefix.
  void Prefix(const CsvRecord& record, std::string* prefix) const;
  void ReadEpisode(const CsvRecord& record, Episode* episode) const;
  // Writes the members of ReadEpisode at `at`, which has the room it makes; returns their end.
  // kPlain: the record is plain (CsvRecord::plain).
  template <bool kPlain>
  char* WriteMembers(const CsvRecord& record, char* at) const;
  static uint64_t Place(int input, int64_t line) {
    return (static_cast<uint64_t>(input) << 44) | static_cast<uint64_t>(line);
  }
  static constexpr std::size_t kKeyCopy = 32;
  // Copies `key` of single_keys_ to `at`, which has room for kKeyCopy bytes past it; returns
  // the end of the key. Most keys are copied as kKeyCopy bytes at once, in line, rather than
  // by a call to memcpy of their length: there is one for every field of every row.
  static char* CopyKey(char* at, std::string_view key) {
    if (key.size() <= kKeyCopy) {
      std::memcpy(at, key.data(), kKeyCopy);
    } else {
      std::memcpy(at, key.data(), key.size());
    }
    return at + key.size();
  }

  const MethodFields& fields_;
  const TabularOptions& options_;
  const char delimiter_;
  const CsvFieldWriter cells_;
  const JsonStringWriter json_;
  ColumnLayout layout_;
  // "Name":" for each single of the layout, then the list keys, end to end in key_text_,
  // which holds kKeyCopy bytes more past the last one.
  std::string key_text_;
  std::vector<std::string_view> single_keys_;
  // What ReadEpisode does for each single, in one place: its key and its column.
  struct SingleStep {
    std::string_view key;
    int column;
  };
  std::vector<SingleStep> single_steps_;
  std::vector<std::string_view> list_keys_;  // "Name":[ for each list, in key_text_ too
  std::size_t fixed_room_ = 0;  // what ReadEpisode writes besides the bytes of fields
  std::string request_head_;    // every request's text up to its spell's Id
  int input_ = 0;
  std::vector<std::string> input_names_;
  uint64_t rows_ = 0;  // data rows so far, for the Id of spells without a key

  bool scan_only_ = false;
  bool replaying_ = false;
  std::string replay_error_;  // the key error of the unit being replayed
  bool open_ = false;        // a unit is being filled: *unit_
  bool open_grouped_ = false;  // ... and its rows are grouped (not a key that came back)
  std::string open_key_;
  std::string open_error_;  // for the rows of a key that came back
  // The units ready to be taken, ring_[head_] first, ready_count_ of them, then the open
  // one; each slot keeps its room from unit to unit. Grows only when no unit is open.
  std::vector<SpellUnit> ring_;
  std::size_t head_ = 0;
  std::size_t ready_count_ = 0;
  SpellUnit* unit_ = nullptr;
  // The open spell's episodes are the first episode_count_; the rest keep their room.
  std::vector<Episode> episodes_;
  std::size_t episode_count_ = 0;
  static constexpr std::size_t kMaxSpare = 4096;
  std::vector<SpellUnit> spare_;
  SeenKeys seen_;
};

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_SPELL_ASSEMBLER_H_
