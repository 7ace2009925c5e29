#include "outpatient/alt_hrg_logic.h"


namespace tessel {

bool AltHrgLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                          std::string* error) {
  Reset();
  const StepBinder bind(data, "AltHrgLogic", error);
  return bind.Attributes(attributes, /*must_be_built=*/true) &&
         bind.Trigger("Core6", "MAINSPEF", attributes, &specialty_);
}

bool AltHrgLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "AltHrgLogic");
  if (!IsPrepared()) return traced.Done(false);
  // The alternative HRG is judged on the procedures as recorded, not on what the unbundling
  // and combination steps left of them.
  // Copied straight into the list the codes already have room in: the list of the old codes
  // stays where it is while the other is made.
  const StringList& old_procedures = episode.List(item::ProcedureOld);
  episode.List(item::Procedure) = old_procedures;

  if (episode.errors.empty()) {
    TriggerMatch match = specialty_.Select(episode.ItemText(item::MAINSPEF), episode);
    if (match && match.entry->hrg != "UZ01Z") {
      episode.SetItem(item::ALT_HRG, match.entry->hrg);
      return traced.Done(true);
    }
  }
  episode.SetItem(item::ALT_HRG, "");
  return traced.Done(true);
}

}  // namespace tessel
