// Reads the facts that the run summary counts (answer_scan.h) out of texts in the compact form
// that the plug-in and its usual callers write, at a fraction of the streaming reader's cost:
// an answer's facts, and a request's "Group" when the request begins with it. Each says no to
// any text it does not know (white space, numbers, a name or a kept text with an escape, an
// unexpected shape, text that ends early or goes on past the value, anything not JSON), and
// the caller then reads that text with ScanAnswer or ScanRequestGroup from the start; where it
// says yes, what it read is exactly what those would give.
#ifndef TESSEL_TOOLS_COMPACT_SCAN_H_
#define TESSEL_TOOLS_COMPACT_SCAN_H_

#include <string_view>
#include <utility>
#include <vector>

namespace tessel::tools {

// AnswerFacts' members, with texts that point into the answer they were read from: valid while
// its text is.
struct AnswerFactViews {
  bool has_success = false;
  bool success = false;
  bool has_spell_hrg = false;
  std::string_view spell_hrg;
  std::vector<std::string_view> episode_hrgs;
  std::string_view spell_days;
  std::string_view spell_episodes;
  std::vector<std::pair<std::string_view, std::string_view>> errors;  // ("Field", "Message")

  // Keeps the vectors' room, so that a reused object stops allocating.
  void Clear();
};

// True, with `facts` (cleared first) those ScanAnswer gives for `answer`, for an answer in the
// compact form; false, with `facts` in no state to use, for any other text.
bool ScanCompactAnswer(std::string_view answer, AnswerFactViews* facts);

// True, with `group` the request's "Group" (pointing into it), for a request that begins
// {"Group":" and a string without escapes or bytes below 0x20, whatever follows: the first
// top-level "Group" is the one that counts, and ScanRequestGroup reads no further either.
// False for any other text.
bool ScanCompactRequestGroup(std::string_view request, std::string_view* group);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_COMPACT_SCAN_H_
