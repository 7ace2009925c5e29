// Writes the plug-in's answers as CSV tables that load into a spreadsheet or a database as they
// are: episodes.csv (one row per input row, in input order), spells.csv (one row per spell, for
// methods that report a spell), unbundled.csv (one row per unbundled HRG), lists.csv (one row
// per element of every other list the method reports) and errors.csv (one row per error, with
// the file and line it belongs to). Lists are long tables because their length is known only
// once the last spell is answered, and a streaming writer must write its header first.
// Not thread-safe: one answer at a time.
#ifndef TESSEL_TOOLS_TABULAR_ANSWER_TABLES_H_
#define TESSEL_TOOLS_TABULAR_ANSWER_TABLES_H_

#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "tabular/column_layout.h"
#include "tabular/method_fields.h"
#include "tabular/spell_assembler.h"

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

class AnswerTables {
 public:
  // The names of the files, in the order of TableText's members.
  static const char* const kFileNames[5];

  // `input_names` name the inputs for errors.csv. REQUIRES: `fields` outlives this object.
  AnswerTables(const MethodFields& fields, const TabularOptions& options, char delimiter,
               std::vector<std::string> input_names);

  // Whether the method reports a spell of its own (spells.csv is written only then).
  bool has_spells() const { return !spell_singles_.empty(); }
  // Each table's header line.
  void Headers(TableText* out) const;
  // The rows of one unit, given the plug-in's answer to its request (ignored when it has none).
  void Add(const SpellUnit& unit, std::string_view answer, TableText* out);

 private:
  void Cell(std::string* out, std::string_view text) const;
  void EndRow(std::string* out) const;
  void AddErrors(const rapidjson::Value& errors, const SpellUnit& unit, const UnitRow& row,
                 std::string_view episode, TableText* out) const;
  void AddLists(const rapidjson::Value& record, const std::vector<std::string>& names,
                const std::string& spell, std::string_view episode, TableText* out) const;

  const MethodFields& fields_;
  const TabularOptions& options_;
  const char delimiter_;
  std::vector<std::string> input_names_;
  std::vector<std::string> spell_singles_, spell_lists_;
  std::vector<std::string> episode_singles_, episode_lists_;
  rapidjson::Document answer_;
  std::string text_;  // the answer, NUL-terminated for the in-place parse
};

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_ANSWER_TABLES_H_
