// Appends an episode's specialist palliative care HRG, counted in "SPCDAYS", to its list
// "UnbundledHRG": from the treatment specialty ("USPC1" by "TRETSPEF"), else from the fixed key
// "SPC3" ("USPC3" by "SPC"). An HRG "UZ99" means "none" and is never appended. Sets no gate
// trigger items, adds no errors and blanks no codes. Holds non-owning references into a
// ReferenceData and the owner's AttributeLists and CodeDeleteLogic; valid until the store is
// loaded again. Not thread-safe.
#ifndef TESSEL_APC_SPC_LOGIC_H_
#define TESSEL_APC_SPC_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/code_delete_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class SPCLogic {
 public:
  // Binds "USPC1"/"TRETSPEF" then "USPC3"/"SPC". Starts from an unprepared object, so false
  // leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               const CodeDeleteLogic* code_delete, std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = SPCLogic{}; }

  // False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

 private:
  bool prepared_ = false;
  const TriggerCodeTable* specialty_table_ = nullptr;
  const TriggerCodeTable* fallback_table_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
  const CodeDeleteLogic* code_delete_ = nullptr;  // kept with the others; SPC blanks nothing
};

}  // namespace tessel

#endif  // TESSEL_APC_SPC_LOGIC_H_
