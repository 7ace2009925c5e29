#include "apc/trauma_logic.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "refdata/cache_hint.h"
#include "refdata/trigger_selector.h"

namespace tessel {

bool TraumaLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                          std::string* error) {
  Reset();
  const StepBinder bind(data, "TraumaLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false)) return false;
  const TriggerCodeTable* diagnosis_table = bind.TriggerTable("Core4", "ICD");
  if (!diagnosis_table) return false;
  const TriggerCodeTable* procedure_table = bind.TriggerTable("Core4", "OPCS");
  if (!procedure_table) return false;
  const CodeList* hierarchy = bind.List("MTPH");
  if (!hierarchy) return false;
  diagnosis_table_ = diagnosis_table;
  procedure_table_ = procedure_table;
  hierarchy_ = hierarchy;
  attributes_ = attributes;
  prefetch_diagnoses_ = WorthPrefetching(diagnosis_table->size());
  prepared_ = true;
  return true;
}

void TraumaLogic::Prefetch(const DataRecord& record, TriggerPrefetch& prefetch) const {
  if (!prefetch_diagnoses_) return;
  const StringList* diagnoses = record.FindList(item::Diagnosis);
  if (diagnoses && !diagnoses->empty()) prefetch.Find(diagnosis_table_, diagnoses->front());
}

bool TraumaLogic::Run(DataRecord& record) const {
  TracedStep traced(record, "TraumaLogic");
  if (!prepared_) return traced.Done(false);
  const StringList& diagnoses = record.List(item::Diagnosis);
  if (diagnoses.empty()) return traced.Done(true);

  SetGateTrigger(record, "Diagnosis", 0);
  const Text primary = diagnoses[0];
  TriggerMatch match = SelectTriggerFor(diagnosis_table_, primary, record, *attributes_, false);
  if (!match) return traced.Done(true);
  record.SetItem(item::TraumaHRG, match.entry->hrg);

  // The dominant procedure: strictly greater values replace it, so the earliest of equal
  // values stays. Codes outside the hierarchy do not take part.
  const StringList& procedures = record.List(item::Procedure);
  int64_t best = -1;
  std::size_t best_position = 0;
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    const int32_t* value = FindListValue(hierarchy_, procedures[i]);
    if (!value || *value <= best) continue;
    record.SetItem(item::DomTraumaProcedure, procedures[i]);
    best_position = i;
    best = *value;
  }
  if (best < 0) return traced.Done(true);

  SetGateTrigger(record, "Procedure", best_position);
  const std::string dominant(record.ItemText(item::DomTraumaProcedure));
  match = SelectTriggerFor(procedure_table_, dominant, record, *attributes_, false);
  if (match) record.SetItem(item::TraumaHRG, match.entry->hrg);
  return traced.Done(true);
}

}  // namespace tessel
