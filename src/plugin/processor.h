// The one object behind the exports: it owns the reference data store, the registry of
// grouping methods and the methods themselves, prepares them from a table folder, and answers
// requests and schema queries into caller-owned buffers. Built on first use and destroyed when
// the library unloads. Not thread-safe: the host calls it from one thread at a time.
#ifndef TESSEL_PLUGIN_PROCESSOR_H_
#define TESSEL_PLUGIN_PROCESSOR_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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

class Processor : public IProcessor {
 public:
  // The single instance, built on the first call.
  static Processor& Instance();

  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Answers one request; 0 when the buffer is null or smaller than kMinimumCapacity.
  int32_t Process(int32_t unused, const char* request, char* buffer, size_t capacity) override;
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
  int32_t Answer(const char* request, char* buffer, size_t capacity);
  // Prepares every registered method and notes how each fared; true when all prepared.
  bool PrepareModes();

  ReferenceData store_;
  // What each request's records are built in; emptied after every answer.
  RequestArena arena_;
  // The parser and the answer writer keep their working memory from one request to the next.
  RequestReader reader_;
  JsonWriter answer_writer_;
  // Each method's output lists as planned after its latest preparation.
  struct OutputPlans {
    OutputPlan spell;
    OutputPlan episode;
  };
  std::map<const IModeProcessor*, OutputPlans> output_plans_;
  ModeSet mode_set_;
  bool load_ok_ = false;
  PrepareReport report_ = PrepareReport::NothingPrepared();
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_PROCESSOR_H_
