#include "outpatient/spc_unbundling_logic.h"

#include <string>

#include "refdata/trigger_selector.h"

namespace tessel {

bool SPCUnbundlingLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes) {
  *this = SPCUnbundlingLogic{};
  const TriggerCodeTable* table = data.FindTriggerTable("USPC2", "TRETSPEF");
  if (!table || !attributes || !attributes->IsBuilt()) return false;
  table_ = table;
  attributes_ = attributes;
  prepared_ = true;
  return true;
}

void SPCUnbundlingLogic::Run(DataRecord& episode) const {
  if (!prepared_) return;
  std::string count = "1";
  const std::string* days = episode.FindItem("SPCDAYS");
  if (days && !days->empty() && *days != "0") count = *days;

  const std::string& specialty = episode.Item("TRETSPEF");
  TriggerMatch match = SelectTriggerFor(table_, specialty, episode, *attributes_, false);
  // "UZ99" marks a specialty that carries no palliative care HRG.
  if (match && match.entry->hrg != "UZ99") {
    episode.List("UnbundledHRG").push_back(match.entry->hrg + "*" + count);
  }
}

}  // namespace tessel
