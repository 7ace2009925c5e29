#include "apc/bp_logic.h"

#include <string>

#include "refdata/trigger_selector.h"

namespace tessel {

bool BPLogic::Prepare(const ReferenceData& data, const AttributeLists& attributes) {
  *this = BPLogic{};
  const TriggerCodeTable* bp_table = data.FindTriggerTable("ABP1", "HRG7");
  if (!bp_table) return false;
  bp_table_ = bp_table;
  attributes_ = &attributes;
  prepared_ = true;
  return true;
}

bool BPLogic::Run(DataRecord& record) const {
  if (!prepared_) return false;
  const std::string hrg = record.Item("HRG");
  if (hrg.empty()) return true;
  // The gate names the trigger field of this table; a single item sits at position 0.
  SetGateTrigger(record, "HRG7", 0);
  TriggerMatch match = SelectTriggerFor(bp_table_, hrg, record, *attributes_, false);
  if (match) record.List("BP").push_back(match.entry->hrg);
  return true;
}

}  // namespace tessel
