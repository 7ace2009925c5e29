// The diagnosis-driven HRG: selects from logic "Core1", field "ICD" for the primary diagnosis,
// writes "DiagHRG" (add) and, for chapter U entries, "HRG_ERROR" and the UZ01-UZ04/UZ15 error.
// Holds references into a ReferenceData and its owner's AttributeLists.
#ifndef TESSEL_REFDATA_CORE1_DIAGNOSIS_LOGIC_H_
#define TESSEL_REFDATA_CORE1_DIAGNOSIS_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"
#include "refdata/trigger_prefetch.h"

namespace tessel {

class Core1DiagnosisLogic {
 public:
  // Binds "Core1"/"ICD". False unless the binding exists and `attributes` is already built.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return diagnoses_.IsBound(); }
  void Reset() { *this = Core1DiagnosisLogic{}; }
  // False when unprepared or the record has no diagnosis; true otherwise.
  bool Run(DataRecord& record) const;
  // Searches the primary diagnosis in the first round of `prefetch`; changes nothing.
  void Prefetch(const DataRecord& record, TriggerPrefetch& prefetch) const;
  // Whether its table is large enough for Prefetch to do anything.
  bool PrefetchPays() const { return diagnoses_.PrefetchPays(); }

 private:
  BoundTrigger diagnoses_;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CORE1_DIAGNOSIS_LOGIC_H_
