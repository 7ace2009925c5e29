// Proposes a trauma HRG ("TraumaHRG") for a record whose primary diagnosis is a trauma code,
// refined by the dominant trauma procedure: the procedure with the highest trauma hierarchy
// value ("MTPH"), written as "DomTraumaProcedure". Holds non-owning references into a
// ReferenceData and the owner's AttributeLists; valid until the store is loaded again.
// Keeps no per-request state. Not thread-safe: one request at a time.
#ifndef TESSEL_APC_TRAUMA_LOGIC_H_
#define TESSEL_APC_TRAUMA_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"
#include "refdata/trigger_prefetch.h"

namespace tessel {

class TraumaLogic {
 public:
  // Binds "Core4" by "ICD" and by "OPCS" and the code list "MTPH". Starts from an unprepared
  // object, so false leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = TraumaLogic{}; }

  // Writes "TraumaHRG", "DomTraumaProcedure" and the gate trigger items on `record`. A record
  // without diagnoses is left as it is. False when unprepared (nothing is done), else true.
  bool Run(DataRecord& record) const;
  // Searches the primary diagnosis in the first round of `prefetch`; changes nothing.
  void Prefetch(const DataRecord& record, TriggerPrefetch& prefetch) const;
  // Whether its diagnosis table is large enough for Prefetch to do anything.
  bool PrefetchPays() const { return prefetch_diagnoses_; }

 private:
  bool prepared_ = false;
  const TriggerCodeTable* diagnosis_table_ = nullptr;
  const TriggerCodeTable* procedure_table_ = nullptr;
  const CodeList* hierarchy_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
  bool prefetch_diagnoses_ = false;  // whether diagnosis_table_ is large enough for Prefetch
};

}  // namespace tessel

#endif  // TESSEL_APC_TRAUMA_LOGIC_H_
