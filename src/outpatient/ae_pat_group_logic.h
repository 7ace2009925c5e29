// The patient group rule of an emergency attendance: an entry of logic "EM", field
// "AEPatGroup", selected by the attendance's patient group, replaces the HRG that the
// investigation-treatment pairs gave. Holds references into a ReferenceData and its owner's
// AttributeLists; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_OUTPATIENT_AE_PAT_GROUP_LOGIC_H_
#define TESSEL_OUTPATIENT_AE_PAT_GROUP_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class AePatGroupLogic {
 public:
  // Binds "EM"/"AEPatGroup"; false (and unprepared) when it is missing or the attribute lists
  // are not built. REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return pat_group_.IsBound(); }
  void Reset() { *this = AePatGroupLogic{}; }

  // Replaces a non-empty "HRG" of an episode without errors; "UZ01Z" entries never replace.
  // False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

 private:
  BoundTrigger pat_group_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_AE_PAT_GROUP_LOGIC_H_
