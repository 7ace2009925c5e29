#include "refdata/core1_procedure_logic.h"

#include <string>

#include "record/error_record.h"
#include "record/message_table.h"
#include "refdata/clause_scan.h"
#include "refdata/trigger_selector.h"

namespace tessel {

bool Core1ProcedureLogic::Prepare(const ReferenceData& data, const AttributeLists& attributes) {
  table_ = data.FindTriggerTable("Core1", "OPCS");
  hierarchy_ = data.FindCodeList("ProcHier");
  attributes_ = &attributes;
  prepared_ = table_ && hierarchy_ && attributes.IsBuilt();
  return prepared_;
}

bool Core1ProcedureLogic::FindDominant(const StringList& codes, std::size_t* index) const {
  // Starting below every real value keeps codes of negative (or unreadable, -1) hierarchy
  // from ever winning; ">" keeps the earliest of equal codes.
  int32_t best = -1;
  bool found = false;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int32_t* value = FindListValue(hierarchy_, codes[i]);
    if (value && *value > best) {
      best = *value;
      *index = i;
      found = true;
    }
  }
  return found;
}

bool Core1ProcedureLogic::Run(DataRecord& record) const {
  if (!prepared_) return false;
  const StringList& procedures = record.List("Procedure");
  std::size_t index = 0;
  if (!FindDominant(procedures, &index)) return false;
  const std::string& dominant = procedures[index];

  const GroupList* groups = FindTriggerGroups(table_, dominant);
  record.SetItem(kDgvpItem, dominant);
  SetGateTrigger(record, "Procedure", index);
  if (!groups) return false;
  const TriggerMatch match = SelectTrigger(*groups, record, *attributes_, /*dgvp_mode=*/true);
  if (!match) return false;

  const TriggerEntry& entry = *match.entry;
  record.SetItem("ProcHRG", entry.hrg);
  // Procedure errors are reported from the error code alone, whatever chapter the HRG is in.
  if (entry.error_code == "UZ05") {
    record.AddError(
        ErrorRecord::MakeAt("Procedure", dominant, index, kMsgUZ05, kSectionEpisode));
  } else if (entry.error_code == "UZ06") {
    record.AddError(
        ErrorRecord::MakeAt("Procedure", dominant, index, kMsgUZ06, kSectionEpisode));
  }
  return true;
}

}  // namespace tessel
