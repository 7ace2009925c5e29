#include "outpatient/procedure_unbundling_logic.h"

#include <string>

#include "record/error_record.h"
#include "record/message_table.h"
#include "refdata/step_binding.h"
#include "refdata/trigger_selector.h"

namespace tessel {

const char* const ProcedureUnbundlingLogic::kTableNames[kTableCount] = {
    "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"};

bool ProcedureUnbundlingLogic::Prepare(const ReferenceData& data,
                                       const AttributeLists* attributes,
                                       const CodeDeleteLogic* deleter, std::string* error) {
  Reset();
  const StepBinder bind(data, "ProcedureUnbundlingLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/true) ||
      !bind.Require(deleter, "the code deletion step")) {
    return false;
  }
  for (std::size_t t = 0; t < kTableCount; ++t) {
    tables_[t] = bind.TriggerTable(kTableNames[t], "OPCS");
    if (!tables_[t]) {
      Reset();
      return false;
    }
  }
  index_ = TriggerIndex<kTableCount>(tables_);
  attributes_ = attributes;
  deleter_ = deleter;
  return true;
}

namespace {

// The day count a rehabilitation HRG carries: the episode's own figure when it gives one.
std::string RehabilitationDays(const DataRecord& episode) {
  const Text* days = episode.FindItem(item::REHABILITATIONDAYS);
  if (days && !days->empty() && *days != "0") return days->str();
  return "1";
}

}  // namespace

bool ProcedureUnbundlingLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "ProcedureUnbundlingLogic");
  if (!IsPrepared()) return traced.Done(false);
  bool result = true;
  StringList& procedures = episode.List(item::Procedure);
  episode.SetItem(item::GateTriggerField, "Procedure");
  if (procedures.empty()) return traced.Done(true);

  // Deletion blanks in place and never changes the length, so indices stay valid; a code
  // blanked by an earlier match is passed over when its turn comes.
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    if (procedures[i].empty()) continue;
    const Text code = procedures[i];
    SetGateTrigger(episode, "Procedure", i);

    TriggerMatch match;
    std::size_t table = 0;
    const TriggerIndex<kTableCount>::Groups& found = index_.Find(code);
    for (; table < kTableCount; ++table) {
      const GroupList* groups = found[table];
      if (!groups) continue;
      match = SelectTrigger(*groups, episode, *attributes_, false, code);
      if (match) break;
    }
    if (!match) continue;

    const TriggerEntry& entry = *match.entry;
    if (entry.hrg != "UZ01Z") {
      std::string hrg = entry.hrg;
      if (table == kRehabTable) hrg += "*" + RehabilitationDays(episode);
      episode.List(item::UnbundledHRG).push_back(std::move(hrg));
    } else {
      result = false;
      if (entry.error_code == "UZ05") {
        episode.AddError(ErrorRecord::MakeAt("Procedure", code, i, kMsgUZ05, kSectionEpisode));
      } else if (entry.error_code == "UZ06") {
        episode.AddError(ErrorRecord::MakeAt("Procedure", code, i, kMsgUZ06, kSectionEpisode));
      }
      episode.List(item::UnbundledHRG).push_back("UZ01Z");
    }
    // A combined code exists only in "Procedure"; keeping it in the copy lets rules that
    // also look at the original procedures still see it.
    if (code.find('+') != std::string::npos) episode.List(item::ProcedureOld).push_back(code);
    if (deleter_->IsPrepared()) deleter_->DeleteAfterTriggerMatch(i, match, procedures);
  }
  return traced.Done(result);
}

}  // namespace tessel
