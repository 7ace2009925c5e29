// The core HRG of an outpatient attendance and the letter telling how it was reached: the
// procedure-driven HRG ("P"), an X62 procedure through "Core1" ("P"), the default rules of
// "Core5" ("G"), or else the attendance HRG by kind of attendance ("O"); "U" when the episode
// already carries errors. Holds references into a ReferenceData and its owner's
// AttributeLists; valid until the store is loaded again. Not thread-safe.
#ifndef TESSEL_OUTPATIENT_OUTPATIENT_HRG_LOGIC_H_
#define TESSEL_OUTPATIENT_OUTPATIENT_HRG_LOGIC_H_

#include <string_view>

#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

class OutpatientHrgLogic {
 public:
  // Looks up "ProcHier" and binds "Core1"/"OPCS" and "Core5"/"Default"; false (and
  // unprepared) when any is missing or the attribute lists are not built.
  // REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return hierarchy_ != nullptr; }
  void Reset() { *this = OutpatientHrgLogic{}; }

  // Sets "HRG" and "GroupingMethodFlag". False when unprepared (nothing is done), else true.
  bool Run(DataRecord& episode) const;

  // The attendance HRG for a kind of attendance, with or without an X622/X623 procedure.
  static std::string_view AttendanceHrg(std::string_view first_attendance, bool x622_or_x623);

 private:
  // True when an X62 procedure selected a "Core1" entry (and the HRG was set).
  bool AssignX62Hrg(DataRecord& episode) const;

  const CodeList* hierarchy_ = nullptr;  // set last: its presence means prepared
  BoundTrigger core1_;
  BoundTrigger core5_;
};

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_OUTPATIENT_HRG_LOGIC_H_
