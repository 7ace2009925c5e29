// `tessel group --csv`: the tabular layer (tabular/tabular_grouping.h) put between CSV files
// and the grouping machinery. CsvExtractSource reads the extracts, row by row, and hands on the
// request of each spell the layer assembles; TableSink takes the answers, in the same order,
// and writes the layer's tables into the output folder. Between them a queue holds the units
// whose answers are still to come, which the grouping machinery keeps to a few batches, so
// memory stays flat. Not thread-safe.
#ifndef TESSEL_TOOLS_CSV_GROUPING_H_
#define TESSEL_TOOLS_CSV_GROUPING_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "answer_sink.h"
#include "answer_writer.h"
#include "request_source.h"
#include "run_summary.h"
#include "tabular/csv_reader.h"
#include "tabular/tabular_grouping.h"

namespace tessel::tools {

using UnitQueue = std::deque<tabular::SpellUnit>;

// The names of `paths` as a person reads them ("standard input" for "-").
std::vector<std::string> ExtractNames(const std::vector<std::string>& paths);

// Opens every extract once and checks its header against the layout, so that a file that cannot
// be read or a header that lacks a field stops the run before anything is grouped. Learns the
// total size when every input is a regular file (otherwise -1). Standard input is checked
// when it is read.
bool CheckExtracts(const std::vector<std::string>& paths, char delimiter,
                   const tabular::TabularGrouping& grouping, int64_t* total_bytes,
                   std::string* error);

class CsvExtractSource : public RequestSource {
 public:
  // REQUIRES: `grouping` and `queue` outlive the source; `paths` are not empty.
  CsvExtractSource(std::vector<std::string> paths, char delimiter,
                   tabular::TabularGrouping* grouping, UnitQueue* queue);
  ~CsvExtractSource() override;

  Status Next(std::string_view* request, std::string* error) override;
  SourcePosition position() const override { return position_; }
  std::string Describe(SourcePosition position) const override;
  uint64_t bytes_consumed() const override;

 private:
  // Opens the next extract and starts it with its header; false with *error set.
  bool OpenNext(std::string* error);
  void CloseCurrent();

  const std::vector<std::string> paths_;
  const std::vector<std::string> names_;
  const char delimiter_;
  tabular::TabularGrouping* grouping_;
  UnitQueue* queue_;
  int current_ = -1;
  int fd_ = -1;
  std::unique_ptr<tabular::CsvReader> reader_;
  tabular::CsvRecord record_;
  tabular::SpellUnit unit_;  // moved into the queue; kept as a member to keep its room
  uint64_t consumed_before_ = 0;  // bytes of the extracts already closed
  bool finished_ = false;
  SourcePosition position_;
};

class TableSink : public AnswerSink {
 public:
  // REQUIRES: `grouping`, `queue`, `summary` (may be null) and `answers` (may be null) outlive
  // the sink.
  TableSink(tabular::TabularGrouping* grouping, UnitQueue* queue, RunSummary* summary,
            AnswerWriter* answers);

  // Creates `folder` when missing and opens its tables, writing their headers. False with
  // *error set.
  bool Open(const std::string& folder, std::string* error);
  bool Accept(std::string_view lines, std::string* error) override;
  // Writes out and closes every table.
  bool Close(std::string* error);
  // The descriptors a worker process must not keep.
  std::vector<int> fds() const;

 private:
  bool WriteTables(std::string* error);
  // Counts the unit's rows and its answer (the last one added) into the summary.
  void Count(const tabular::SpellUnit& unit);

  tabular::TabularGrouping* grouping_;
  UnitQueue* queue_;
  RunSummary* summary_;
  AnswerWriter* answers_;
  // One writer per table, in the order of TableText's members; null where none is written.
  std::unique_ptr<AnswerWriter> tables_[5];
  tabular::TableText text_;
  AnswerFacts facts_;  // reused, so that counting an answer rarely allocates
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_CSV_GROUPING_H_
