#include "refdata/core1_procedure_logic.h"

#include <string>

#include "record/error_record.h"
#include "record/message_table.h"
#include "refdata/cache_hint.h"
#include "refdata/clause_scan.h"
#include "refdata/trigger_selector.h"

namespace tessel {

bool Core1ProcedureLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                  std::string* error) {
  Reset();
  const StepBinder bind(data, "Core1ProcedureLogic", error);
  if (!bind.Trigger("Core1", "OPCS", attributes, &procedures_)) return false;
  const CodeList* hierarchy = bind.List("ProcHier");
  if (!hierarchy || !bind.Attributes(attributes, /*must_be_built=*/true)) {
    Reset();
    return false;
  }
  prefetch_hierarchy_ = WorthPrefetching(hierarchy->size());
  hierarchy_ = hierarchy;
  return true;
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

void Core1ProcedureLogic::Prefetch(const DataRecord& record) const {
  if (!prefetch_hierarchy_) return;
  const StringList* procedures = record.FindList(item::Procedure);
  if (!procedures) return;
  // The line of each code is asked for without searching it: the search would wait for it.
  for (const Text& code : *procedures) hierarchy_->Prefetch(code);
}

bool Core1ProcedureLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "Core1ProcedureLogic");
  if (!IsPrepared()) return traced.Done(false);
  const StringList& procedures = record.List(item::Procedure);
  std::size_t index = 0;
  if (!FindDominant(procedures, &index)) return traced.Done(false);
  const Text& dominant = procedures[index];

  const GroupList* groups = procedures_.GroupsFor(dominant);
  record.SetItem(item::DGVP, dominant);
  SetGateTrigger(record, "Procedure", index);
  if (!groups) {
    if (TraceSink* trace = TraceOf(record)) NoteLookupMiss(*trace, dominant);
    return traced.Done(false);
  }
  const TriggerMatch match =
      procedures_.SelectFrom(*groups, record, /*dgvp_mode=*/true, dominant);
  if (!match) return traced.Done(false);

  const TriggerEntry& entry = *match.entry;
  record.SetItem(item::ProcHRG, entry.hrg);
  // Procedure errors are reported from the error code alone, whatever chapter the HRG is in.
  if (entry.error_code == "UZ05") {
    record.AddError(
        ErrorRecord::MakeAt("Procedure", dominant, index, kMsgUZ05, kSectionEpisode));
  } else if (entry.error_code == "UZ06") {
    record.AddError(
        ErrorRecord::MakeAt("Procedure", dominant, index, kMsgUZ06, kSectionEpisode));
  }
  return traced.Done(true);
}

}  // namespace tessel
