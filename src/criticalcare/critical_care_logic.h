// Groups one paediatric or neonatal critical care day: picks the dominant "CCAC" code by a
// hierarchy code list, selects the HRG from that code's trigger groups and, for paediatric
// days, refines it by a second stage keyed by the HRG's first four characters. Holds pointers
// into a ReferenceData and to its owner's AttributeLists, valid until that store is loaded
// again. Not thread-safe: one request at a time.
#ifndef TESSEL_CRITICALCARE_CRITICAL_CARE_LOGIC_H_
#define TESSEL_CRITICALCARE_CRITICAL_CARE_LOGIC_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"

namespace tessel {

struct CriticalCareSettings {
  const char* hierarchy;       // code list giving each activity code its dominance
  const char* logic;           // first stage: logic name and trigger field
  const char* trigger_field;
  const char* second_logic;    // second stage, or nullptr for none
  const char* second_field;
  int32_t floor;               // a code dominates only with a value above this
  const char* gate_field;      // written to "GateTriggerField"
  bool copy_uz_error;          // copy a "UZ" error code of the entry to "HRG_ERROR"
};

// Paediatric days: "PCCHier", "PCC1"/"CCAC", then "PCC2"/"HRG6".
const CriticalCareSettings& PaediatricCareSettings();
// Neonatal days: "NCCHier", "NCC1"/"CCAC", no second stage; error codes are left to the
// caller, which turns some of them into errors.
const CriticalCareSettings& NeonatalCareSettings();

class CriticalCareLogic {
 public:
  // Binds the hierarchy and the trigger tables the settings name; prepared only when every
  // one is found. REQUIRES: `attributes` outlives this object's use.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               const CriticalCareSettings& settings, std::string* error = nullptr);
  void Reset() { *this = CriticalCareLogic{}; }
  bool IsPrepared() const { return prepared_; }

  // Sets "DomCC" to the earliest "CCAC" code of the highest hierarchy value above the floor
  // and stores its 0-based index in `position`. False, writing nothing, when no code qualifies.
  // REQUIRES: IsPrepared().
  bool SelectDominantCode(DataRecord& episode, std::size_t* position) const;

  // Writes the gate trigger items for the dominant code at `position` and, when its trigger
  // groups select an entry, "HRG" (and "HRG_ERROR" where the settings ask). Returns the
  // first-stage entry selected, or nullptr. REQUIRES: IsPrepared().
  const TriggerEntry* AssignHrg(DataRecord& episode, std::size_t position) const;

 private:
  const CriticalCareSettings* settings_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
  const CodeList* hierarchy_ = nullptr;
  const TriggerCodeTable* first_stage_ = nullptr;
  const TriggerCodeTable* second_stage_ = nullptr;
  bool prepared_ = false;
};

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_CRITICAL_CARE_LOGIC_H_
