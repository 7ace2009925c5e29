#include "criticalcare/acc_logic.h"

#include <string_view>

#include "record/error_record.h"
#include "refdata/trigger_selector.h"

namespace tessel {

bool AccLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                       std::string* error) {
  Reset();
  const StepBinder bind(data, "AccLogic", error);
  return bind.Attributes(attributes, /*must_be_built=*/false) &&
         bind.Trigger("ACC1", "ACC_CCUF", attributes, &unit_functions_);
}

void AccLogic::AssignHrg(DataRecord& episode) const {
  TracedStep traced(episode, "AccLogic");
  if (!IsPrepared()) return;
  // Items live in nodes, so the view stays valid while selection adds gate items.
  const std::string_view unit_function = episode.ItemText(item::ACC_CCUF);
  TriggerMatch match = unit_functions_.Select(unit_function, episode, /*dgvp_mode=*/true);
  if (!match) return;
  episode.SetItem(item::HRG, match.entry->hrg);
  if (match.entry->error_code == "UZ13") {
    episode.AddError(
        ErrorRecord::Make("ACC_CCUF", unit_function, kMsgUZ13, kSectionEpisode));
  }
}

}  // namespace tessel
