// Proposes a burns HRG ("BurnHRG") from the rules filed for every record under "Core7". A
// burns entry outside chapter U names, in its error code column, the key of a second lookup
// ("Core3" by "HRG6") that can refine it; a chapter U entry stands as it is and, for "UZ15",
// reports the burns diagnosis error. Holds non-owning references into a ReferenceData and the
// owner's AttributeLists; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_APC_BURN_LOGIC_H_
#define TESSEL_APC_BURN_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class BurnLogic {
 public:
  // Binds the group list of "Core7"/"Default"/"0" and the table "Core3"/"HRG6". Starts from an
  // unprepared object, so false leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = BurnLogic{}; }

  // Writes "BurnHRG" and possibly the UZ15 error on `record`; leaves the gate trigger items
  // as they are. False when unprepared (nothing is done), else true.
  bool Run(DataRecord& record) const;

 private:
  bool prepared_ = false;
  const GroupList* burn_groups_ = nullptr;
  const TriggerCodeTable* refine_table_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
};

}  // namespace tessel

#endif  // TESSEL_APC_BURN_LOGIC_H_
