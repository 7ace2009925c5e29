// The one object behind the exports: it owns the reference data store, the registry of
// grouping methods and the methods themselves, prepares them from a table folder, and answers
// requests and schema queries into caller-owned buffers. Built on first use and destroyed when
// the library unloads. Not thread-safe: the host calls it from one thread at a time.
#ifndef TESSEL_PLUGIN_PROCESSOR_H_
#define TESSEL_PLUGIN_PROCESSOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "method/mode_processor.h"
#include "plugin/json_writer.h"
#include "plugin/mode_set.h"
#include "plugin/output_plan.h"
#include "plugin/prepare_report.h"
#include "plugin/request_reader.h"
#include "record/request_arena.h"
#include "refdata/reference_data.h"
#include "tessel/tessel.h"

namespace tessel {

class TraceRecorder;

class Processor : public IProcessor {
 public:
  // The single instance, built on the first call.
  static Processor& Instance();

  // The text of a request stays the host's, unchanged, for the call that answers it, and the
  // records read from it are gone by the end of that call.
  Processor() { reader_.SetTextLastsForRequest(true); }
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Answers one request; 0 when the buffer is null or smaller than kMinimumCapacity.
  int32_t Process(int32_t unused, const char* request, char* buffer, size_t capacity) override;
  // Answers exactly as Process does and writes the trace of that answer (see trace_recorder.h)
  // into `trace` with GetSchema's output convention; a refused call's trace has no steps.
  int32_t ProcessTraced(const char* request, char* buffer, size_t capacity, char* trace,
                        size_t trace_capacity);
  // The capacity the latest ProcessTraced's whole trace needs, its NUL included.
  int32_t TraceLength() const;
  // For tests: traces compare every record at every step boundary (see trace_recorder.h).
  void set_trace_compares_every_record(bool on) { trace_compares_every_record_ = on; }
  // Writes the schema to any capacity; the count says how much the whole text needs.
  int32_t GetSchema(char* buffer, size_t capacity) override;
  // Loads the tables from `folder` and prepares every method; true only when all succeeded.
  // While the most recent load has failed, grouping is refused.
  bool Prepare(const char* folder) override;
  // Describes the most recent Prepare as JSON, with GetSchema's output convention.
  int32_t GetPrepareReport(char* buffer, size_t capacity) const;

  static constexpr std::size_t kMinimumCapacity = 256;

 private:
  // The registered method of that name, or nullptr (always while grouping is refused).
  IModeProcessor* FindMode(std::string_view name);
  // `recorder` is null unless the request is traced.
  int32_t Answer(const char* request, char* buffer, size_t capacity, TraceRecorder* recorder);
  std::string_view TraceText() const;
  void WriteTrace(char* trace, size_t capacity) const;
  // Prepares every registered method and notes how each fared; true when all prepared.
  bool PrepareModes();

  ReferenceData store_;
  // What each request's records are built in; emptied after every answer.
  RequestArena arena_;
  // The parser and the answer writer keep their working memory from one request to the next.
  RequestReader reader_;
  JsonWriter answer_writer_;
  // Each method with its name and its output lists as planned after its latest preparation,
  // in the one order of methods: a request finds its method and plans in one search.
  struct PreparedMode {
    std::string name;
    IModeProcessor* mode;
    OutputPlan spell;
    OutputPlan episode;
  };
  // The method of that name with its plans, or nullptr (always while grouping is refused).
  const PreparedMode* FindPrepared(std::string_view name) const;
  std::vector<PreparedMode> prepared_modes_;
  ModeSet mode_set_;
  bool load_ok_ = false;
  PrepareReport report_ = PrepareReport::NothingPrepared();
  std::string trace_;  // of the latest traced request
  bool trace_compares_every_record_ = false;
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_PROCESSOR_H_
