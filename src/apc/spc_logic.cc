#include "apc/spc_logic.h"

#include <string>

#include "apc/unbundled_logic.h"
#include "refdata/trigger_selector.h"

namespace tessel {

namespace {
constexpr std::string_view kNoSpcHrg = "UZ99";
}  // namespace

bool SPCLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                       const CodeDeleteLogic* code_delete, std::string* error) {
  Reset();
  const StepBinder bind(data, "SPCLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false) ||
      !bind.Require(code_delete, "the code deletion step")) {
    return false;
  }
  const TriggerCodeTable* specialty_table = bind.TriggerTable("USPC1", "TRETSPEF");
  if (!specialty_table) return false;
  const TriggerCodeTable* fallback_table = bind.TriggerTable("USPC3", "SPC");
  if (!fallback_table) return false;
  specialty_table_ = specialty_table;
  fallback_table_ = fallback_table;
  attributes_ = attributes;
  code_delete_ = code_delete;
  prepared_ = true;
  return true;
}

bool SPCLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "SPCLogic");
  if (!prepared_) return traced.Done(false);
  const Text specialty = episode.Item(item::TRETSPEF);
  TriggerMatch match = SelectTriggerFor(specialty_table_, specialty, episode, *attributes_, false);
  // A specialty hit decides alone, "UZ99" included: the fixed key is only the fallback.
  if (!match) match = SelectTriggerFor(fallback_table_, "SPC3", episode, *attributes_, false);
  if (match && match.entry->hrg != kNoSpcHrg) {
    episode.List(item::UnbundledHRG).push_back(DayCountedHrg(match.entry->hrg, episode, "SPCDAYS"));
  }
  return traced.Done(true);
}

}  // namespace tessel
