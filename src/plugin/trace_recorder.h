// The sink behind a traced request: it writes the steps, their noted decisions and every
// change they made to the request's records as one JSON object (the trace), for a person or a
// tool to read why the answer came out as it did. Changes are found by comparing each record
// with what it held at the previous step boundary, so each one is credited to the innermost
// step that was open when it happened, however the step wrote it. Only a record that was
// handed out for change (an item, a list, its errors or its success) since the step then
// innermost began is compared (it is "hot"), so a boundary costs little more than what
// changed, and the trace of a long spell grows with its length, not its square. Lives for one
// request; costs time only while a trace is asked for. Not thread-safe.
//
// The trace: {"Group":"APC","Records":[{"Record":"Spell","Id":"S1"},...],"Steps":[event...]}
// where an event is a step {"Step":name,"Record":label,"Events":[event...],"Result":bool},
// a decision {"Event":"Clause",...}, a change {"Event":"Set","Record":label,"Item":name,
// "Old":text|null,"New":text|null} (lists: "List" and arrays), a success change
// {"Event":"Success","Record":label,"Old":bool,"New":bool}, or an error {"Event":"Error",
// "Record":label,"RaisedBy":step,"Field":..,"Message":..,"Value":..,"Index":..}.
#ifndef TESSEL_PLUGIN_TRACE_RECORDER_H_
#define TESSEL_PLUGIN_TRACE_RECORDER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "record/data_record.h"
#include "record/grouping_request.h"
#include "record/trace_sink.h"

namespace tessel {

class TraceRecorder : public TraceSink {
 public:
  // `compare_every_record`: compare every record at every boundary, as if all were hot. Slow on long spells; tests check that it gives the same trace.
  explicit TraceRecorder(bool compare_every_record = false);
  ~TraceRecorder() override;
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // Hands this sink to the spell and every episode of `request`, names them, and takes what
  // they hold now as the starting point of every change. REQUIRES: once, before grouping.
  void Attach(GroupingRequest& request, std::string_view group);
  // Reports the changes made since the last step boundary, then ends the trace and returns
  // it. REQUIRES: every step closed; once.
  std::string Finish();

  void OpenStep(const DataRecord& record, std::string_view step) override;
  void CloseStep(std::optional<bool> result) override;
  void Note(std::string_view event, std::initializer_list<TraceFact> facts) override;
  void Touched(const DataRecord& record) override;

 private:
  static constexpr std::size_t kCold = static_cast<std::size_t>(-1);
  // What a record held at the last step boundary.
  struct Snapshot {
    const DataRecord* record = nullptr;
    std::string label;
    std::map<std::string, std::string, std::less<>> items;
    std::map<std::string, StringList, std::less<>> lists;
    ErrorList errors;
    bool success = false;
    // While hot: how many steps were open when it was first touched. It cools once the step
    // innermost then has closed, since a step hands out what it changes within its own run.
    std::size_t hot_depth = kCold;
  };
  using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

  // Writes the changes of every record since the last boundary and takes the new state.
  void Checkpoint();
  // After a step closed: records touched only within it are cold again.
  void CoolAfterClose();
  void WriteChanges(Snapshot& snapshot);
  void WriteErrorChanges(Snapshot& snapshot);
  void WriteSuccessChange(Snapshot& snapshot);
  std::string_view LabelOf(const DataRecord& record) const;
  std::string_view CurrentStep() const;

  rapidjson::StringBuffer text_;
  std::unique_ptr<Writer> writer_;
  std::vector<Snapshot> records_;
  std::unordered_map<const DataRecord*, std::size_t> index_;  // into records_
  std::vector<std::size_t> hot_;                              // indices of hot records
  std::vector<std::string> open_steps_;
  bool compare_every_record_;
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_TRACE_RECORDER_H_
