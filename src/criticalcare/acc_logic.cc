#include "criticalcare/acc_logic.h"

#include <string_view>

#include "record/error_record.h"
#include "refdata/trigger_selector.h"

namespace tessel {

bool AccLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes) {
  Reset();
  const TriggerCodeTable* codes = data.FindTriggerTable("ACC1", "ACC_CCUF");
  if (!codes) return false;
  codes_ = codes;
  attributes_ = attributes;
  return true;
}

void AccLogic::Reset() {
  attributes_ = nullptr;
  codes_ = nullptr;
}

void AccLogic::AssignHrg(DataRecord& episode) const {
  if (!IsPrepared()) return;
  // Items live in nodes, so the view stays valid while selection adds gate items.
  const std::string_view unit_function = episode.ItemText("ACC_CCUF");
  TriggerMatch match =
      SelectTriggerFor(codes_, unit_function, episode, *attributes_, /*dgvp_mode=*/true);
  if (!match) return;
  episode.SetItem("HRG", match.entry->hrg);
  if (match.entry->error_code == "UZ13") {
    episode.AddError(
        ErrorRecord::Make("ACC_CCUF", unit_function, kMsgUZ13, kSectionEpisode));
  }
}

}  // namespace tessel
