// Finds the PBC code of a record from its primary diagnosis ("PBC1" by "ICD"), with
// "PBC02U1" when there is none. The code is added, never replaced: a "PBC" already on the
// record (from the request, say) stays. One object serves episodes and another the spell.
// Holds non-owning references into a ReferenceData and the owner's AttributeLists; valid until
// the store is loaded again. Not thread-safe.
#ifndef TESSEL_APC_PBC_LOGIC_H_
#define TESSEL_APC_PBC_LOGIC_H_

#include <string_view>
#include <string>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/step_binding.h"
#include "refdata/trigger_prefetch.h"

namespace tessel {

class PBCLogic {
 public:
  // Binds "PBC1"/"ICD". Starts from an unprepared object, so false leaves it unprepared.
  bool Prepare(const ReferenceData& data, const AttributeLists* attributes,
               std::string* error = nullptr);
  bool IsPrepared() const { return pbc_.IsBound(); }
  void Reset() { *this = PBCLogic{}; }

  // From the first "Diagnosis" entry (the list is created empty when absent). False when
  // unprepared (nothing is done), else true.
  bool RunEpisode(DataRecord& record) const;
  // From the spell's "PDiag" (created empty when absent). False when unprepared, else true.
  bool RunSpell(DataRecord& spell) const;
  // Searches what RunEpisode searches in the first round of `prefetch`; changes nothing.
  void PrefetchEpisode(const DataRecord& record, TriggerPrefetch& prefetch) const;
  // Whether its table is large enough for PrefetchEpisode to do anything.
  bool PrefetchPays() const { return pbc_.PrefetchPays(); }

 private:
  // Adds the PBC that `diagnosis` selects, or the no-PBC code.
  void AddPbcFor(std::string_view diagnosis, DataRecord& record) const;

  BoundTrigger pbc_;
};

}  // namespace tessel

#endif  // TESSEL_APC_PBC_LOGIC_H_
