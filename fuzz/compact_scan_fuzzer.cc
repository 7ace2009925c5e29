// Fuzzes the readers of the compact form (tools/compact_scan.h) against the streaming readers
// they stand in for, on the same bytes: read as an answer, the compact reader's facts must be
// ScanAnswer's whenever it takes the text; read as a request, its "Group" must be the one
// ScanRequestGroup finds whenever it takes the text. A text a compact reader leaves is the
// streaming reader's alone, so nothing is asked of it then, beyond what the sanitizers ask of
// every byte read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "answer_scan.h"
#include "compact_scan.h"
#include "fuzz_inputs.h"

namespace {

using tessel::fuzz::Fail;
using tessel::tools::AnswerFacts;
using tessel::tools::AnswerFactViews;

bool SameHrgs(const AnswerFacts& full, const AnswerFactViews& compact) {
  if (full.episode_hrgs.size() != compact.episode_hrgs.size()) return false;
  for (std::size_t i = 0; i < full.episode_hrgs.size(); ++i) {
    if (full.episode_hrgs[i] != compact.episode_hrgs[i]) return false;
  }
  return true;
}

bool SameErrors(const AnswerFacts& full, const AnswerFactViews& compact) {
  if (full.errors.size() != compact.errors.size()) return false;
  for (std::size_t i = 0; i < full.errors.size(); ++i) {
    if (full.errors[i].first != compact.errors[i].first ||
        full.errors[i].second != compact.errors[i].second) {
      return false;
    }
  }
  return true;
}

bool SameFacts(const AnswerFacts& full, const AnswerFactViews& compact) {
  return full.has_success == compact.has_success && full.success == compact.success &&
         full.has_spell_hrg == compact.has_spell_hrg && full.spell_hrg == compact.spell_hrg &&
         full.spell_days == compact.spell_days && full.spell_episodes == compact.spell_episodes &&
         SameHrgs(full, compact) && SameErrors(full, compact);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A copy of exactly the input's bytes, so that a read past them is the sanitizer's to see.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view text = bytes;

  AnswerFactViews compact;
  if (tessel::tools::ScanCompactAnswer(text, &compact)) {
    AnswerFacts full;
    tessel::tools::ScanAnswer(text, &full);
    if (!SameFacts(full, compact)) Fail("the compact reader's facts differ", bytes);
  }

  std::string_view group;
  if (tessel::tools::ScanCompactRequestGroup(text, &group)) {
    std::string found;
    if (!tessel::tools::ScanRequestGroup(text, &found)) {
      Fail("the compact reader took a group where there is none", bytes);
    }
    if (found != group) Fail("the compact reader's group differs", bytes);
  }
  return 0;
}
