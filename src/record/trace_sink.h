// Where a grouping step tells what it did, for a person asking why a request got its answer.
// A record carries a TraceSink pointer that is null unless the caller asked for a trace, so a
// step pays one test of that pointer and nothing else when no one is listening. Steps open a
// TracedStep on the record they work on; inside it they note their decisions as facts. Item,
// list, error and success changes are not reported by the steps: the sink finds them itself
// between one step boundary and the next. Not thread-safe: one request at a time.
#ifndef TESSEL_RECORD_TRACE_SINK_H_
#define TESSEL_RECORD_TRACE_SINK_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

// A build for measuring what the hooks cost sets this to 0: every hook is then a constant
// null, and the compiler drops it.
#ifndef TESSEL_TRACE_HOOKS
#define TESSEL_TRACE_HOOKS 1
#endif

// Marks the code that runs only while a trace is on: kept out of line and away from the hot
// code, so that grouping without a trace runs the same instructions it ran before the hooks.
#define TESSEL_TRACE_PATH __attribute__((cold, noinline))

namespace tessel {

class DataRecord;

// One named value of a noted decision. Made only while a trace is on, so it may point at
// texts that live no longer than the Note call.
struct TraceFact {
  enum class Kind { kText, kNumber, kFlag, kRow };
  std::string_view key;
  Kind kind = Kind::kText;
  std::string_view text;  // kText; kRow: the table file
  int64_t number = 0;     // kNumber; kRow: the row number in that file
  bool flag = false;

  static TraceFact Text(std::string_view key, std::string_view text) {
    return TraceFact{key, Kind::kText, text, 0, false};
  }
  static TraceFact Number(std::string_view key, int64_t number) {
    return TraceFact{key, Kind::kNumber, {}, number, false};
  }
  static TraceFact Flag(std::string_view key, bool flag) {
    return TraceFact{key, Kind::kFlag, {}, 0, flag};
  }
  // A table row a maintainer can open: file name and row number as the loader counts them.
  static TraceFact Row(std::string_view key, std::string_view file, int64_t row) {
    return TraceFact{key, Kind::kRow, file, row, false};
  }
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // A step starts working on `record`; steps nest.
  virtual void OpenStep(const DataRecord& record, std::string_view step) = 0;
  // The innermost open step ends, with its result when it has one.
  virtual void CloseStep(std::optional<bool> result) = 0;
  // A decision of the innermost open step (or of the request, when none is open).
  virtual void Note(std::string_view event, std::initializer_list<TraceFact> facts) = 0;
  // An item, a list, the errors or the success of `record` are about to change, or were handed
  // out for change. The sink need look for changes only in records it has heard of this way,
  // which keeps a long spell's trace linear.
  virtual void Touched(const DataRecord& record) = 0;
};

// The sink of `record` (a DataRecord), or null when it is not traced. Every hook reads the
// sink through this, so that the hooks can be compiled out as one.
template <typename Record>
inline TraceSink* TraceOf(const Record& record) {
  return TESSEL_TRACE_HOOKS ? record.trace : nullptr;
}

// Opens a step on construction and closes it on destruction, when the record is traced.
// Steps pass what they return through Done, so that the trace shows it.
class TracedStep {
 public:
  // `Record` is DataRecord (a template only so that this floor needs no more than its name).
  template <typename Record>
  TracedStep(const Record& record, std::string_view step) : sink_(TraceOf(record)) {
    if (__builtin_expect(sink_ != nullptr, 0)) Open(record, step);
  }
  ~TracedStep() {
    if (__builtin_expect(sink_ != nullptr, 0)) Close();
  }
  TracedStep(const TracedStep&) = delete;
  TracedStep& operator=(const TracedStep&) = delete;

  bool Done(bool result) {
    result_ = result;
    return result;
  }
  // For a step whose return says nothing of what it did.
  void Done() { result_.reset(); }
  TraceSink* sink() const { return sink_; }

 private:
  // Out of line, so that a step that is not traced carries no more than the test of sink_.
  TESSEL_TRACE_PATH void Open(const DataRecord& record, std::string_view step) {
    sink_->OpenStep(record, step);
  }
  TESSEL_TRACE_PATH void Close() { sink_->CloseStep(result_); }

  TraceSink* sink_;
  std::optional<bool> result_;
};

}  // namespace tessel

#endif  // TESSEL_RECORD_TRACE_SINK_H_
