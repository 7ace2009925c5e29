// Works out the spell record of a spell of several episodes from its grouped episodes: the
// merged procedure list with the episode each entry came from, the dominant episode whose
// figures represent the spell, the merged and cleaned diagnoses, the items copied from the
// first, dominant and last episodes, the duration sums and the collected unbundled HRGs.
// SpellLogic holds non-owning references to three code lists of a ReferenceData; valid until
// the store is loaded again. Keeps no per-request state. Not thread-safe.
#ifndef TESSEL_APC_SPELL_LOGIC_H_
#define TESSEL_APC_SPELL_LOGIC_H_

#include <string>
#include <vector>

#include "record/data_record.h"
#include "record/grouping_request.h"
#include "refdata/reference_data.h"
#include "refdata/step_binding.h"

namespace tessel {

// For each element of the spell's merged "Procedure" list, the episode it was taken from
// (nullptr for none). Points into the request's episodes; lives while the spell is grouped,
// in the request arena like the records.
using ProcedureOrigins = std::vector<const DataRecord*, ArenaAllocator<const DataRecord*>>;

// Appends the episodes' procedures to the spell's "Procedure" (each run of blank codes before a
// code becomes one blank entry, trailing blanks are dropped, "|" separates episodes) and their
// "ProcedureOld" lists to the spell's "ProcedureOld", and records the source episode of every
// entry in *origins. Entries already on the spell's "Procedure" get no origin.
void MergeSpellProcedures(GroupingRequest& request, ProcedureOrigins* origins);

class SpellLogic {
 public:
  // Looks up the code lists "ProcHier", "DiagHier" and "PNCO". Starts from an unprepared object,
  // so false leaves it unprepared.
  bool Prepare(const ReferenceData& data, std::string* error = nullptr);
  bool IsPrepared() const { return prepared_; }
  void Reset() { *this = SpellLogic{}; }

  // REQUIRES: MergeSpellProcedures has run on `request`, filling `origins`.
  // Marks the dominant episode ("SpellReportFlag" "1") and fills the spell record. A request
  // without episodes gets the "Zero episode spell" error on the spell and false. False also
  // when unprepared (nothing is done); true otherwise.
  bool Run(GroupingRequest& request, const ProcedureOrigins& origins) const;

 private:
  bool prepared_ = false;
  const CodeList* procedure_hierarchy_ = nullptr;
  const CodeList* diagnosis_hierarchy_ = nullptr;
  const CodeList* pnco_ = nullptr;
};

}  // namespace tessel

#endif  // TESSEL_APC_SPELL_LOGIC_H_
