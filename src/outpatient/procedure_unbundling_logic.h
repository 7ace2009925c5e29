// Unbundled HRGs for the procedures of an outpatient attendance: each procedure code is looked
// up in nine unbundling tables tried as one sequence, the first table that selects an entry
// gives at most one HRG for that code, and the codes the match used are then blanked so that
// later steps do not count them again. Holds references into a ReferenceData and into its
// owner's AttributeLists and CodeDeleteLogic; valid until the store is loaded again.
// Not thread-safe: one request at a time.
#ifndef TESSEL_OUTPATIENT_PROCEDURE_UNBUNDLING_LOGIC_H_
#define TESSEL_OUTPATIENT_PROCEDURE_UNBUNDLING_LOGIC_H_

#include <array>
#include <cstddef>
#include <string>

#include "record/data_record.h"
#include "refdata/code_delete_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/trigger_index.h"

namespace tessel {

class ProcedureUnbundlingLogic {
 public:
  static constexpr std::size_t kTableCount = 9;
  // The unbundling logic names, in the order they are tried; each is bound with field "OPCS".
  static const char* const kTableNames[kTableCount];
  // The rehabilitation table, whose HRGs carry a day count.
  static constexpr std::size_t kRehabTable = 7;

  // Binds all nine tables. False (and unprepared) when any table is missing, when the
  // attribute lists are not built or when there is no code deletion.
  // REQUIRES: `attributes` and `deleter` outlive this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               const CodeDeleteLogic* deleter, std::string* error = nullptr);
  bool IsPrepared() const { return deleter_ != nullptr; }
  void Reset() { *this = ProcedureUnbundlingLogic{}; }

  // Appends the unbundled HRGs of the episode's procedures to "UnbundledHRG". False when
  // unprepared or when an entry gave "UZ01Z" (the episode is then ungroupable).
  bool Run(DataRecord& episode) const;

 private:
  const AttributeLists* attributes_ = nullptr;
  const CodeDeleteLogic* deleter_ = nullptr;  // set last: its presence means prepared
  std::array<const TriggerCodeTable*, kTableCount> tables_{};
  TriggerIndex<kTableCount> index_;  // of tables_
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_PROCEDURE_UNBUNDLING_LOGIC_H_
