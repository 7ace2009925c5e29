#include "apc/burn_logic.h"

#include "record/error_record.h"
#include "record/message_table.h"
#include "refdata/trigger_selector.h"

namespace tessel {

bool BurnLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                        std::string* error) {
  Reset();
  const StepBinder bind(data, "BurnLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false)) return false;
  const GroupList* burn_groups = bind.TriggerGroups("Core7", "Default", "0");
  if (!burn_groups) return false;
  const TriggerCodeTable* refine_table = bind.TriggerTable("Core3", "HRG6");
  if (!refine_table) return false;
  burn_groups_ = burn_groups;
  refine_table_ = refine_table;
  attributes_ = attributes;
  prepared_ = true;
  return true;
}

bool BurnLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "BurnLogic");
  if (!prepared_) return traced.Done(false);
  TriggerMatch match = SelectTrigger(*burn_groups_, record, *attributes_, false);
  if (!match) return traced.Done(true);
  const TriggerEntry& burn = *match.entry;

  if (burn.hrg.empty() || burn.hrg[0] != 'U') {
    record.SetItem(item::BurnHRG, burn.hrg);
    // Outside chapter U the error code column carries the key of the refining lookup.
    TriggerMatch refined =
        SelectTriggerFor(refine_table_, burn.error_code, record, *attributes_, false);
    if (refined) record.SetItem(item::BurnHRG, refined.entry->hrg);
    return traced.Done(true);
  }

  if (burn.error_code == "UZ15") {
    record.AddError(ErrorRecord::Make("Diagnosis", "", kMsgUZ15, kSectionEpisode));
  }
  record.SetItem(item::BurnHRG, burn.hrg);
  return traced.Done(true);
}

}  // namespace tessel
