#include "outpatient/alt_hrg_logic.h"

#include "refdata/trigger_selector.h"

namespace tessel {

bool AltHrgLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes) {
  *this = AltHrgLogic{};
  const TriggerCodeTable* table = data.FindTriggerTable("Core6", "MAINSPEF");
  if (!table || !attributes || !attributes->IsBuilt()) return false;
  table_ = table;
  attributes_ = attributes;
  prepared_ = true;
  return true;
}

void AltHrgLogic::Run(DataRecord& episode) const {
  if (!prepared_) return;
  // The alternative HRG is judged on the procedures as recorded, not on what the unbundling
  // and combination steps left of them.
  const StringList old_procedures = episode.List("ProcedureOld");
  episode.List("Procedure") = old_procedures;

  if (episode.errors.empty()) {
    TriggerMatch match =
        SelectTriggerFor(table_, episode.ItemText("MAINSPEF"), episode, *attributes_, false);
    if (match && match.entry->hrg != "UZ01Z") {
      episode.SetItem("ALT_HRG", match.entry->hrg);
      return;
    }
  }
  episode.SetItem("ALT_HRG", "");
}

}  // namespace tessel
