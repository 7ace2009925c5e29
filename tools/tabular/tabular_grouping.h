// The tabular layer as one object, for any front end that groups extracts (the tessel
// command, and bindings for other languages): schema text and options in; per input its
// header, then its records; out come units, each with the request text for the plug-in;
// each unit's answer text goes back in and comes out as rows of the CSV tables. It holds no
// global state and never calls the plug-in itself, so the caller decides how requests are
// grouped (in this process, in workers, elsewhere). Not thread-safe.
#ifndef TESSEL_TOOLS_TABULAR_TABULAR_GROUPING_H_
#define TESSEL_TOOLS_TABULAR_TABULAR_GROUPING_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tabular/answer_tables.h"
#include "tabular/column_layout.h"
#include "tabular/csv_reader.h"
#include "tabular/method_fields.h"
#include "tabular/spell_assembler.h"

namespace tessel::tabular {

class TabularGrouping {
 public:
  // False with *error set when the schema lacks the method, or the options do not suit it (a
  // method of several episodes needs a spell key). `input_names` name the inputs in messages
  // and in errors.csv.
  static std::unique_ptr<TabularGrouping> Create(std::string_view schema, TabularOptions options,
                                                 char delimiter,
                                                 std::vector<std::string> input_names,
                                                 std::string* error);

  // Checks a header without starting an input: the errors a run would stop on, found before
  // anything is grouped.
  bool CheckHeader(const CsvRecord& header, std::string* error) const;

  // Starts input `input` (an index into the input names) with its header record.
  bool StartInput(int input, const CsvRecord& header, std::string* error);
  void AddRecord(const CsvRecord& record) { assembler_.Add(record); }
  // After the last record of the last input.
  void Finish() { assembler_.Finish(); }
  // The next unit ready for grouping, in input order. A unit with an empty request holds only
  // rows that are not grouped; its answer is not looked at.
  bool NextUnit(SpellUnit* unit) { return assembler_.TakeUnit(unit); }
  // Gives back a unit whose answer has been added, so that later units reuse its room.
  void Recycle(SpellUnit&& unit) { assembler_.Recycle(std::move(unit)); }
  // The next unit where it lies, or null (SpellAssembler::PeekUnit), and done with it: the
  // way to read units that moves none of them.
  const SpellUnit* PeekUnit() const { return assembler_.PeekUnit(); }
  void PopUnit() { assembler_.PopUnit(); }

  // Each input's header names as read before the run started (empty for an input with none),
  // so that units may be made whole elsewhere (RebuildUnit). Set before the workers start.
  void SetHeaders(std::vector<std::vector<std::string>> headers) {
    headers_ = std::move(headers);
  }
  // Units come from here scanned only (SpellAssembler::ScanOnly): records must carry their
  // raw bytes, and every input's header must be the one SetHeaders gave. Before StartInput.
  void ScanOnly() { assembler_.ScanOnly(); scan_only_ = true; }
  bool scan_only() const { return scan_only_; }
  // How many leading fields of each row the current input's scan looks at.
  std::size_t scanned_fields() const { return assembler_.scanned_fields(); }
  // Makes whole, into `*unit`, the unit a scan-only grouping gave as `scanned` (the raw
  // members of a SpellUnit): the same request, rows and cells as a grouping that is not
  // scan-only makes. False for bytes that do not make exactly one unit.
  bool RebuildUnit(const SpellUnit& scanned, SpellUnit* unit);

  const MethodFields& fields() const { return fields_; }
  bool has_spells() const { return tables_->has_spells(); }
  void Headers(TableText* out) const { tables_->Headers(out); }
  void AddAnswer(const SpellUnit& unit, std::string_view answer, TableText* out) {
    tables_->Add(unit, answer, out);
  }
  void AddAnswerInPlace(const SpellUnit& unit, std::string_view answer, OpenTableText* out) {
    tables_->AddInPlace(unit, answer, out);
  }
  // What the last AddAnswer read of its answer, for counting it.
  const AnswerDigest& last_digest() const { return tables_->digest(); }

 private:
  TabularGrouping(MethodFields fields, TabularOptions options, char delimiter,
                  std::vector<std::string> input_names);

  static std::vector<std::string> HeaderNames(const CsvRecord& header);

  const MethodFields fields_;
  const TabularOptions options_;
  const char delimiter_;
  const std::vector<std::string> input_names_;
  SpellAssembler assembler_;
  std::unique_ptr<AnswerTables> tables_;
  std::vector<std::vector<std::string>> headers_;
  bool scan_only_ = false;
  // Where scanned units are made whole: made on first use, and the input its layout is for.
  std::unique_ptr<SpellAssembler> rebuilder_;
  int rebuild_input_ = -1;
  CsvReader rebuild_reader_;
  CsvRecord rebuild_record_;
};

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_TABULAR_GROUPING_H_
