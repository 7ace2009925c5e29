// `tessel group --csv`: the tabular layer (tabular/tabular_grouping.h) put between CSV files
// and the grouping machinery. CsvExtractSource reads the extracts, row by row, and hands on the
// request of each spell the layer assembles, with the unit's rows as its context; TableShaper,
// where the request is answered (in a worker, with several jobs), turns the answer into the
// rows of every table and counts it; TableSink, in input order, writes those rows into the
// output folder. So the process that reads the extracts only reads them, and the work per
// answer is shared out with the grouping. Not thread-safe.
#ifndef TESSEL_TOOLS_CSV_GROUPING_H_
#define TESSEL_TOOLS_CSV_GROUPING_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "answer_shaper.h"
#include "answer_sink.h"
#include "answer_writer.h"
#include "request_source.h"
#include "run_summary.h"
#include "tabular/csv_reader.h"
#include "tabular/tabular_grouping.h"

namespace tessel::tools {

// The names of `paths` as a person reads them ("standard input" for "-").
std::vector<std::string> ExtractNames(const std::vector<std::string>& paths);

// Opens every extract once and checks its header against the layout, so that a file that cannot
// be read or a header that lacks a field stops the run before anything is grouped. Learns the
// total size when every input is a regular file (otherwise -1), and then, when `headers` is
// not null, every input's header names (none for an empty file). Standard input is checked
// when it is read.
bool CheckExtracts(const std::vector<std::string>& paths, char delimiter,
                   const tabular::TabularGrouping& grouping, int64_t* total_bytes,
                   std::string* error,
                   std::vector<std::vector<std::string>>* headers = nullptr);

class CsvExtractSource : public RequestSource {
 public:
  // REQUIRES: `grouping` outlives the source; `paths` are not empty.
  CsvExtractSource(std::vector<std::string> paths, char delimiter,
                   tabular::TabularGrouping* grouping);
  ~CsvExtractSource() override;

  Status Next(std::string_view* request, std::string* error) override;
  // For TableShaper: the unit's rows (tabular/unit_codec.h), or, from a scan-only grouping,
  // the bytes they were read from, its request then being empty and made by the shaper.
  std::string_view context() const override { return context_; }
  // The unit's request is a std::string's text, so it goes to the plug-in in place.
  bool nul_terminated() const override { return true; }
  SourcePosition position() const override { return position_; }
  std::string Describe(SourcePosition position) const override;
  uint64_t bytes_consumed() const override;

  // Where every unit is answered in this process, before the next Next: the context then only
  // says so, and the shaper reads the unit held here (held_unit) rather than a copy of its
  // rows encoded and decoded again.
  void HoldUnitsInProcess() { in_process_ = true; }
  // The unit last handed on; valid until the next Next.
  const tabular::SpellUnit& held_unit() const { return *unit_; }

 private:
  // Opens the next extract and starts it with its header; false with *error set.
  bool OpenNext(std::string* error);
  void CloseCurrent();

  const std::vector<std::string> paths_;
  const std::vector<std::string> names_;
  const char delimiter_;
  tabular::TabularGrouping* grouping_;
  int current_ = -1;
  int fd_ = -1;
  std::unique_ptr<tabular::CsvReader> reader_;
  tabular::CsvRecord record_;
  // The unit last handed on, where the grouping holds it, its request and rows valid until
  // the next call; null when none is.
  const tabular::SpellUnit* unit_ = nullptr;
  bool in_process_ = false;
  std::string context_;
  uint64_t consumed_before_ = 0;  // bytes of the extracts already closed
  bool finished_ = false;
  SourcePosition position_;
};

class TableSink;

// What the tables make of one answer: the rows of each table, the answer line (for -o) and the
// counts, in one piece that TableSink takes apart, or, where the sink is in the same process,
// written into the sink itself.
class TableShaper : public AnswerShaper {
 public:
  // With `answer_lines`, the answer line of every grouped unit comes too. REQUIRES: `grouping`
  // outlives the shaper.
  TableShaper(tabular::TabularGrouping* grouping, bool answer_lines);

  // Makes the unit of a scanned context whole (TabularGrouping::RebuildUnit), and its request.
  std::string_view Request(std::string_view context, std::string_view request) override;
  void Shape(std::string_view context, std::string_view request, std::string_view answer,
             std::string* out, RunSummary* summary) override;
  // Reads held units from `source` (see CsvExtractSource::HoldUnitsInProcess). REQUIRES:
  // `source` outlives the shaper and lives in the process that shapes.
  void ReadHeldUnitsOf(const CsvExtractSource* source) { source_ = source; }
  // Writes the rows and answer lines straight into `sink` (TableSink::pending), appending
  // nothing to Shape's `out`. REQUIRES: `sink` outlives the shaper and lives in the process
  // that shapes.
  void WriteInto(TableSink* sink) { sink_ = sink; }

 private:
  // Counts the unit's rows and its answer (the last one added) into the summary.
  void Count(const tabular::SpellUnit& unit, RunSummary* summary);

  tabular::TabularGrouping* grouping_;
  const bool answer_lines_;
  const CsvExtractSource* source_ = nullptr;
  TableSink* sink_ = nullptr;
  tabular::SpellUnit unit_;  // the unit being answered, reused
  tabular::SpellUnit scanned_;  // a scanned context's unit, as it came
  bool made_ = false;           // unit_ was made whole by Request, for the next Shape
  tabular::TableText text_;
  const AnswerFacts facts_;  // of a row that is not grouped: no answer
};

class TableSink : public AnswerSink {
 public:
  // REQUIRES: `grouping` and `answers` (may be null) outlive the sink.
  TableSink(tabular::TabularGrouping* grouping, AnswerWriter* answers);

  // Creates `folder` when missing and opens its tables, writing their headers. False with
  // *error set.
  bool Open(const std::string& folder, std::string* error);
  // Takes what TableShaper made of one or more answers; false, too, when what a shaper wrote
  // into the sink (pending) since the last call could not be written.
  bool Accept(std::string_view shaped, std::string* error) override;
  // The tables' rows not yet written, for a shaper in this process to add to (WriteInto):
  // they are written out once a table holds enough (WritePending), so that each row is
  // copied once, into its table's text, rather than into a shaped piece and out of it again.
  tabular::OpenTableText* pending() { return &pending_; }
  // Writes `answer` and a line feed to the answers, when they are written.
  void WriteAnswerLine(std::string_view answer);
  // Writes out each table's pending text that has grown to kPendingBytes.
  void WritePending() { WritePending(kPendingBytes); }
  // Writes out what is pending, and closes every table.
  bool Close(std::string* error);
  // The descriptors a worker process must not keep.
  std::vector<int> fds() const;

 private:
  // A table's text is written out once it holds this many bytes: enough that most writes
  // go out whole, few enough to stay in the caches.
  static constexpr std::size_t kPendingBytes = std::size_t{64} << 10;
  // Writes out each pending text of at least `bytes` bytes; the first failure is kept for
  // Accept and Close to report.
  void WritePending(std::size_t bytes);

  tabular::TabularGrouping* grouping_;
  AnswerWriter* answers_;
  // One writer per table, in the order of TableText's members; null where none is written.
  std::unique_ptr<AnswerWriter> tables_[5];
  tabular::OpenTableText pending_;
  std::string failure_;  // why what was pending could not be written
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_CSV_GROUPING_H_
