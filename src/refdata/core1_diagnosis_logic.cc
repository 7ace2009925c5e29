#include "refdata/core1_diagnosis_logic.h"

#include <string>

#include "record/error_record.h"
#include "record/message_table.h"
#include "refdata/trigger_selector.h"

namespace tessel {

namespace {

// The diagnosis error codes that are reported, with their messages. Other error codes of a
// chapter U entry only reach "HRG_ERROR".
int32_t DiagnosisMessage(std::string_view error_code) {
  if (error_code == "UZ01") return kMsgUZ01;
  if (error_code == "UZ02") return kMsgUZ02;
  if (error_code == "UZ03") return kMsgUZ03;
  if (error_code == "UZ04") return kMsgUZ04;
  if (error_code == "UZ15") return kMsgUZ15;
  return kMsgNone;
}

}  // namespace

bool Core1DiagnosisLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                  std::string* error) {
  Reset();
  const StepBinder bind(data, "Core1DiagnosisLogic", error);
  return bind.Attributes(attributes, /*must_be_built=*/true) &&
         bind.Trigger("Core1", "ICD", attributes, &diagnoses_);
}

void Core1DiagnosisLogic::Prefetch(const DataRecord& record, TriggerPrefetch& prefetch) const {
  if (!diagnoses_.PrefetchPays()) return;
  const StringList* diagnoses = record.FindList(item::Diagnosis);
  if (diagnoses && !diagnoses->empty()) diagnoses_.Prefetch(diagnoses->front(), prefetch);
}

bool Core1DiagnosisLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "Core1DiagnosisLogic");
  if (!IsPrepared()) return traced.Done(false);
  const StringList& diagnoses = record.List(item::Diagnosis);
  if (diagnoses.empty()) return traced.Done(false);
  const Text& primary = diagnoses.front();

  const GroupList* groups = diagnoses_.GroupsFor(primary);
  SetGateTrigger(record, "Diagnosis", 0);
  if (!groups) {
    if (TraceSink* trace = TraceOf(record)) NoteLookupMiss(*trace, primary);
    return traced.Done(true);
  }
  const TriggerMatch match =
      diagnoses_.SelectFrom(*groups, record, /*dgvp_mode=*/false, primary);
  if (!match) return traced.Done(true);

  const TriggerEntry& entry = *match.entry;
  // An HRG found earlier in the episode's grouping is kept.
  record.AddItem(item::DiagHRG, entry.hrg);
  if (!entry.hrg.empty() && entry.hrg.front() == 'U') {
    record.SetItem(item::HRG_ERROR, entry.error_code);
    const int32_t message = DiagnosisMessage(entry.error_code);
    if (message != kMsgNone) {
      record.AddError(ErrorRecord::MakeAt("Diagnosis", primary, 0, message, kSectionEpisode));
    }
  }
  return traced.Done(true);
}

}  // namespace tessel
