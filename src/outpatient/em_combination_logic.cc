#include "outpatient/em_combination_logic.h"

#include "refdata/trigger_selector.h"

namespace tessel {

bool EmCombinationLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                 std::string* error) {
  Reset();
  const StepBinder bind(data, "EmCombinationLogic", error);
  return bind.Attributes(attributes, /*must_be_built=*/false) &&
         bind.Trigger("EM", "Combination", attributes, &pairs_);
}

namespace {

void AssignPairKey(std::string_view investigation, std::string_view treatment,
                   std::string* key) {
  key->assign("I ").append(investigation).append("+T ").append(treatment);
}

}  // namespace

std::string EmCombinationLogic::PairKey(std::string_view investigation,
                                        std::string_view treatment) {
  std::string key;
  AssignPairKey(investigation, treatment, &key);
  return key;
}

bool EmCombinationLogic::Run(DataRecord& episode) const {
  if (!IsPrepared()) return false;
  std::string& hrg = episode.Item("HRG");
  const StringList& investigations = episode.List("Invest");
  const StringList& treatments = episode.List("Treat");
  std::string key;  // reused: a long attendance forms every pairing of its two lists
  for (const std::string& investigation : investigations) {
    for (const std::string& treatment : treatments) {
      AssignPairKey(investigation, treatment, &key);
      TriggerMatch match = pairs_.Select(key, episode);
      if (!match) continue;
      // Only a strictly earlier HRG replaces the current one, so of equal HRGs the first pair
      // in loop order is the one recorded; an HRG the request brought counts as current.
      const std::string& candidate = match.entry->hrg;
      if (hrg.empty() || candidate < hrg) {
        hrg = candidate;
        episode.SetItem("PINV", investigation);
        episode.SetItem("PTRE", treatment);
      }
    }
  }
  return true;
}

}  // namespace tessel
