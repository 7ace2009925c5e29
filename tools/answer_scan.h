// Reads the few facts the run summary counts out of one request and its answer, with a
// streaming JSON reader that builds no document and keeps its nesting on the heap, so that no
// depth of nesting can exhaust the stack: the request's "Group", and the answer's
// "Success", HRGs and errors. Text that is not JSON, or not of the expected shape, gives
// facts that say so (no Success, no group) and never fails.
#ifndef TESSEL_TOOLS_ANSWER_SCAN_H_
#define TESSEL_TOOLS_ANSWER_SCAN_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel::tools {

struct AnswerFacts {
  bool has_success = false;  // the answer has a top-level boolean "Success"
  bool success = false;
  bool has_spell_hrg = false;  // a top-level "HRG": the spell HRG of methods that report one
  std::string spell_hrg;
  std::vector<std::string> episode_hrgs;  // "HRG" of each episode that has one, in order
  // The spell's length in days and its number of episodes ("EpiDur", "EpiCount"), where the
  // answer reports them at the top (admitted patient care); empty otherwise.
  std::string spell_days;
  std::string spell_episodes;
  // ("Field", "Message") of every error object, the spell's first, then each episode's.
  std::vector<std::pair<std::string, std::string>> errors;

  // Keeps the vectors' room, so that a reused object stops allocating.
  void Clear();
};

// Fills `facts` (cleared first) from the answer text.
void ScanAnswer(std::string_view answer, AnswerFacts* facts);

// The top-level "Group" string of the request in `*group`; false (and `group` empty) when the
// text is not an object or has no string "Group". The first "Group" member counts.
bool ScanRequestGroup(std::string_view request, std::string* group);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_ANSWER_SCAN_H_
