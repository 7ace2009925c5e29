// Replaces a procedure code by its combined code when a combination entry's rule holds, and
// blanks the codes that rule relied on (strict marking). Holds references into a
// ReferenceData and into its owner's AttributeLists and CodeDeleteLogic.
#ifndef TESSEL_REFDATA_COMBINATION_LOGIC_H_
#define TESSEL_REFDATA_COMBINATION_LOGIC_H_

#include <string>

#include "record/data_record.h"
#include "refdata/code_delete_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"

namespace tessel {

class CombinationLogic {
 public:
  // Keeps the references; prepared when all of them are present.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               const CodeDeleteLogic* deleter, std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = CombinationLogic{}; }

  // The combination step over the record's "Procedure" list. False only when unprepared.
  bool Run(DataRecord& record) const;

 private:
  bool prepared_ = false;
  const CodeList* site_ = nullptr;
  const CodeList* approach_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
  const CombinationTable* combinations_ = nullptr;
  const CodeDeleteLogic* deleter_ = nullptr;
  // The marks of the latest combination, kept so that their room is made once, not per call.
  mutable boost::dynamic_bitset<> marks_;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_COMBINATION_LOGIC_H_
