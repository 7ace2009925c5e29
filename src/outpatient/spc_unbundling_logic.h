// The specialist palliative care HRG of an outpatient attendance: chosen by the treatment
// specialty from logic "USPC2", field "TRETSPEF", and written to "UnbundledHRG" with the number
// of palliative care days. Holds references into a ReferenceData and its owner's
// AttributeLists; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_OUTPATIENT_SPC_UNBUNDLING_LOGIC_H_
#define TESSEL_OUTPATIENT_SPC_UNBUNDLING_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class SPCUnbundlingLogic {
 public:
  // Binds "USPC2"/"TRETSPEF"; false (and unprepared) when it is missing or the attribute
  // lists are not built. REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return specialty_.IsBound(); }
  void Reset() { *this = SPCUnbundlingLogic{}; }

  // Appends "<HRG>*<days>" to "UnbundledHRG" when an entry other than "UZ99" is selected.
  // False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

 private:
  BoundTrigger specialty_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_SPC_UNBUNDLING_LOGIC_H_
