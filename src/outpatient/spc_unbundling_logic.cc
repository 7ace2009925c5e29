#include "outpatient/spc_unbundling_logic.h"

#include <string>


namespace tessel {

bool SPCUnbundlingLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                 std::string* error) {
  Reset();
  const StepBinder bind(data, "SPCUnbundlingLogic", error);
  return bind.Attributes(attributes, /*must_be_built=*/true) &&
         bind.Trigger("USPC2", "TRETSPEF", attributes, &specialty_);
}

bool SPCUnbundlingLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "SPCUnbundlingLogic");
  if (!IsPrepared()) return traced.Done(false);
  std::string count = "1";
  const Text* days = episode.FindItem(item::SPCDAYS);
  if (days && !days->empty() && *days != "0") count = *days;

  const Text& specialty = episode.Item(item::TRETSPEF);
  TriggerMatch match = specialty_.Select(specialty, episode);
  // "UZ99" marks a specialty that carries no palliative care HRG.
  if (match && match.entry->hrg != "UZ99") {
    episode.List(item::UnbundledHRG).push_back(match.entry->hrg + "*" + count);
  }
  return traced.Done(true);
}

}  // namespace tessel
