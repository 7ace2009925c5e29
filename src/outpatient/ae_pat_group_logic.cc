#include "outpatient/ae_pat_group_logic.h"

#include <string>

#include "refdata/trigger_selector.h"

namespace tessel {

bool AePatGroupLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes) {
  *this = AePatGroupLogic{};
  const TriggerCodeTable* table = data.FindTriggerTable("EM", "AEPatGroup");
  if (!table || !attributes || !attributes->IsBuilt()) return false;
  table_ = table;
  attributes_ = attributes;
  prepared_ = true;
  return true;
}

void AePatGroupLogic::Run(DataRecord& episode) const {
  if (!prepared_ || !episode.errors.empty()) return;
  // The rule refines an HRG found from the pairs; it never supplies a missing one.
  if (episode.ItemText("HRG").empty()) return;
  const std::string& group = episode.Item("AEPatGroup");
  TriggerMatch match = SelectTriggerFor(table_, group, episode, *attributes_, false);
  if (match && match.entry->hrg != "UZ01Z") episode.SetItem("HRG", match.entry->hrg);
}

}  // namespace tessel
