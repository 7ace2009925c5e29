#include "apc/bp_logic.h"

#include <string>


namespace tessel {

bool BPLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                      std::string* error) {
  Reset();
  const StepBinder bind(data, "BPLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false)) return false;
  return bind.Trigger("ABP1", "HRG7", attributes, &bp_);
}

bool BPLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "BPLogic");
  if (!IsPrepared()) return traced.Done(false);
  const Text hrg = record.Item(item::HRG);
  if (hrg.empty()) return traced.Done(true);
  // The gate names the trigger field of this table; a single item sits at position 0.
  SetGateTrigger(record, "HRG7", 0);
  TriggerMatch match = bp_.Select(hrg, record);
  if (match) record.List(item::BP).push_back(match.entry->hrg);
  return traced.Done(true);
}

}  // namespace tessel
