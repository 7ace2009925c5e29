// The alternative HRG of an outpatient attendance, chosen by main specialty from logic
// "Core6", field "MAINSPEF", and written to "ALT_HRG". It first restores "Procedure" from
// "ProcedureOld", undoing this episode's code deletions and combinations. Holds references
// into a ReferenceData and its owner's AttributeLists; valid until the store is loaded again.
// Not thread-safe.
#ifndef TESSEL_OUTPATIENT_ALT_HRG_LOGIC_H_
#define TESSEL_OUTPATIENT_ALT_HRG_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class AltHrgLogic {
 public:
  // Binds "Core6"/"MAINSPEF"; false (and unprepared) when it is missing or the attribute
  // lists are not built. REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return specialty_.IsBound(); }
  void Reset() { *this = AltHrgLogic{}; }

  // Sets "ALT_HRG": the selected HRG, or "" when the episode has errors or none applies.
  // False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

 private:
  BoundTrigger specialty_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_ALT_HRG_LOGIC_H_
