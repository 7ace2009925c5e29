// The procedure-driven HRG: chooses the dominant procedure by "ProcHier", publishes it as
// "DGVP", selects from logic "Core1", field "OPCS" in DGVP mode and writes "ProcHRG" and the
// UZ05/UZ06 errors. Holds references into a ReferenceData and its owner's AttributeLists.
#ifndef TESSEL_REFDATA_CORE1_PROCEDURE_LOGIC_H_
#define TESSEL_REFDATA_CORE1_PROCEDURE_LOGIC_H_

#include <cstddef>
#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class Core1ProcedureLogic {
 public:
  // Binds "Core1"/"OPCS" and "ProcHier". False unless both exist and `attributes` is already
  // built.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return hierarchy_ != nullptr; }
  void Reset() { *this = Core1ProcedureLogic{}; }
  // False when unprepared, when no procedure is in "ProcHier", or when nothing was selected.
  bool Run(DataRecord& record) const;
  // Starts the cache misses of Run's search of each procedure in "ProcHier"; changes nothing.
  void Prefetch(const DataRecord& record) const;
  // Whether "ProcHier" is large enough for Prefetch to do anything.
  bool PrefetchPays() const { return prefetch_hierarchy_; }

  // Index of the dominant procedure of `codes` (highest "ProcHier" value, earliest on ties),
  // or false when no code is in the list with a value of 0 or more.
  bool FindDominant(const StringList& codes, std::size_t* index) const;

 private:
  const CodeList* hierarchy_ = nullptr;  // set last: its presence means prepared
  bool prefetch_hierarchy_ = false;      // whether it holds enough codes for Prefetch to pay
  BoundTrigger procedures_;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CORE1_PROCEDURE_LOGIC_H_
