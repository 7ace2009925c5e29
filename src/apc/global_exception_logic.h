// Proposes a global exception HRG ("ExceptHRG") from the rules filed for every record under
// "Core5". A chapter U result is also reported as an error, since it makes the record
// ungroupable. Holds non-owning references into a ReferenceData and the owner's
// AttributeLists; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_APC_GLOBAL_EXCEPTION_LOGIC_H_
#define TESSEL_APC_GLOBAL_EXCEPTION_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class GlobalExceptionLogic {
 public:
  // Binds the group list of "Core5"/"Default"/"0". Starts from an unprepared object, so false
  // leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = GlobalExceptionLogic{}; }

  // Writes "ExceptHRG" and possibly the chapter U error on `record`. False when unprepared
  // (nothing is done), else true.
  bool Run(DataRecord& record) const;

 private:
  bool prepared_ = false;
  const GroupList* exception_groups_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
};

}  // namespace tessel

#endif  // TESSEL_APC_GLOBAL_EXCEPTION_LOGIC_H_
