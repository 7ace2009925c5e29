// Chooses the HRG of one adult critical care period from the trigger codes of the unit
// function ("ACC_CCUF") in logic "ACC1". Holds pointers into a ReferenceData and to its
// owner's AttributeLists; valid until that store is loaded again, when Prepare must run again.
// Not thread-safe: one request at a time.
#ifndef TESSEL_CRITICALCARE_ACC_LOGIC_H_
#define TESSEL_CRITICALCARE_ACC_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class AccLogic {
 public:
  // Binds "ACC1"/"ACC_CCUF"; false (and unbound) when either is missing.
  // REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  void Reset() { *this = AccLogic{}; }
  bool IsPrepared() const { return unit_functions_.IsBound(); }

  // Writes "HRG" from the selected trigger entry, and the "UZ13" error it may carry. Writes
  // nothing when unprepared, when the unit function has no trigger code, or nothing matches.
  void AssignHrg(DataRecord& episode) const;

 private:
  BoundTrigger unit_functions_;
};

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_ACC_LOGIC_H_
