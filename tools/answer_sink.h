// Where a grouping run puts its answers: one answer per request, in the requests' order, handed
// over as whole lines (each answer followed by a line feed; answers never hold one, since the
// plug-in writes JSON). `tessel group` writes them to a file (AnswerWriter); another front end
// may turn each line into rows of a table or a response body.
#ifndef TESSEL_TOOLS_ANSWER_SINK_H_
#define TESSEL_TOOLS_ANSWER_SINK_H_

#include <cstdint>
#include <string_view>

namespace tessel::tools {

class AnswerSink {
 public:
  virtual ~AnswerSink() = default;

  // Takes the next answers: `lines` holds one or more whole answer lines, and is valid only
  // during the call (it may lie in memory shared with a worker, which is reused). False with
  // `*error` set when they cannot be kept; the run then stops and reports that error.
  virtual bool Accept(std::string_view lines, std::string* error) = 0;
  // The same, from a caller that knows `lines` holds `count` answer lines, so that a sink
  // which counts them need not look at every byte.
  virtual bool AcceptLines(std::string_view lines, uint64_t count, std::string* error) {
    static_cast<void>(count);
    return Accept(lines, error);
  }
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_ANSWER_SINK_H_
