// Finds the BP codes that a record's HRG carries ("ABP1" by "HRG7") and appends them to its
// list "BP". The owner runs it once per spell, on the record holding the spell outputs, with
// the procedures as received. Holds non-owning references into a ReferenceData and the owner's
// AttributeLists; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_APC_BP_LOGIC_H_
#define TESSEL_APC_BP_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class BPLogic {
 public:
  // Binds "ABP1"/"HRG7". Starts from an unprepared object, so false leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return bp_.IsBound(); }
  void Reset() { *this = BPLogic{}; }

  // Reads "HRG" (created empty when absent); an empty HRG changes nothing else. Otherwise sets
  // the gate trigger items and appends the selected BP code. False when unprepared, else true.
  bool Run(DataRecord& record) const;

 private:
  BoundTrigger bp_;
};

}  // namespace tessel

#endif  // TESSEL_APC_BP_LOGIC_H_
