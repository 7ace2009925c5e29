// Where a grouping run takes its requests from, one request text at a time, in input order.
// `tessel group` reads JSON Lines files (LineSource); a front end that builds its own requests
// (rows of a table assembled into spells, a request body) implements this to be grouped by the
// same machinery, in this process or in worker processes, without going through a file.
// Every request is answered by exactly one answer, in the order Next returned them.
#ifndef TESSEL_TOOLS_REQUEST_SOURCE_H_
#define TESSEL_TOOLS_REQUEST_SOURCE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::tools {

// Where a request came from, in the source's own terms: for a file of lines, the file's
// index among the inputs and the line number (1-based). Consecutive requests of one input
// usually have consecutive numbers; a source whose requests span several lines or rows may
// skip numbers.
struct SourcePosition {
  int input = -1;
  int64_t number = 0;
};

class RequestSource {
 public:
  enum class Status { kRequest, kEnd, kError };

  virtual ~RequestSource() = default;

  // The next request text in `*request`, valid until the next call; it holds no line feed.
  // A text holding a NUL byte (which JSON text never does) is answered "{}". After kError,
  // `*error` says what went wrong and where; kEnd stays kEnd.
  virtual Status Next(std::string_view* request, std::string* error) = 0;

  // True when every text Next returns is followed by a NUL in memory
  // (request->data()[request->size()] == '\0'), so that it is handed to the plug-in in place
  // rather than copied first: a copy doubles what a long request costs.
  virtual bool nul_terminated() const { return false; }

  // Bytes that travel with the request last returned by Next to where it is answered, for the
  // run's AnswerShaper (what its rows need back, say); valid until the next call. They may hold
  // any byte. Empty for a source whose answers need nothing more than the request.
  virtual std::string_view context() const { return {}; }

  // Where the request last returned by Next came from.
  virtual SourcePosition position() const = 0;
  // `position` for a person, to follow "while grouping ": "2019-11.jsonl line 81234".
  virtual std::string Describe(SourcePosition position) const = 0;

  // Input bytes consumed so far, for progress; 0 when the source has no such measure.
  virtual uint64_t bytes_consumed() const = 0;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_REQUEST_SOURCE_H_
