// The HRG of an emergency attendance from its investigations and treatments: every pairing of
// one investigation with one treatment is looked up under logic "EM", field "Combination", and
// the lowest-sorting HRG of all pairs wins, recorded with the pair that gave it ("PINV",
// "PTRE"). Holds references into a ReferenceData and its owner's AttributeLists; valid until
// the store is loaded again. Not thread-safe.
#ifndef TESSEL_OUTPATIENT_EM_COMBINATION_LOGIC_H_
#define TESSEL_OUTPATIENT_EM_COMBINATION_LOGIC_H_

#include <string>
#include <string_view>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class EmCombinationLogic {
 public:
  // Binds "EM"/"Combination"; false (and unprepared) when it is missing. The attribute lists
  // need not be built yet, only before Run. REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return pairs_.IsBound(); }
  void Reset() { *this = EmCombinationLogic{}; }

  // Lowers "HRG" to the best pair HRG, setting "PINV" and "PTRE" whenever it changes.
  // False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

  // The trigger code of a pair: "I " + investigation + "+T " + treatment.
  static std::string PairKey(std::string_view investigation, std::string_view treatment);

 private:
  BoundTrigger pairs_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_EM_COMBINATION_LOGIC_H_
