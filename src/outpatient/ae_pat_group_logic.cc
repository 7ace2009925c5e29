#include "outpatient/ae_pat_group_logic.h"

#include <string>


namespace tessel {

bool AePatGroupLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                              std::string* error) {
  Reset();
  const StepBinder bind(data, "AePatGroupLogic", error);
  return bind.Attributes(attributes, /*must_be_built=*/true) &&
         bind.Trigger("EM", "AEPatGroup", attributes, &pat_group_);
}

bool AePatGroupLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "AePatGroupLogic");
  if (!IsPrepared()) return traced.Done(false);
  if (!episode.errors.empty()) return traced.Done(true);
  // The rule refines an HRG found from the pairs; it never supplies a missing one.
  if (episode.ItemText(item::HRG).empty()) return traced.Done(true);
  const Text& group = episode.Item(item::AEPatGroup);
  TriggerMatch match = pat_group_.Select(group, episode);
  if (match && match.entry->hrg != "UZ01Z") episode.SetItem(item::HRG, match.entry->hrg);
  return traced.Done(true);
}

}  // namespace tessel
