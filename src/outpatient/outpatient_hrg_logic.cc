#include "outpatient/outpatient_hrg_logic.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "refdata/trigger_selector.h"

namespace tessel {

bool OutpatientHrgLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                 std::string* error) {
  Reset();
  const StepBinder bind(data, "OutpatientHrgLogic", error);
  const CodeList* hierarchy = bind.List("ProcHier");
  if (!hierarchy || !bind.Attributes(attributes, /*must_be_built=*/true) ||
      !bind.Trigger("Core1", "OPCS", attributes, &core1_) ||
      !bind.Trigger("Core5", "Default", attributes, &core5_)) {
    Reset();
    return false;
  }
  hierarchy_ = hierarchy;
  return true;
}

std::string_view OutpatientHrgLogic::AttendanceHrg(std::string_view first_attendance,
                                                   bool x622_or_x623) {
  if (first_attendance == "1") return x622_or_x623 ? "WF02B" : "WF01B";
  if (first_attendance == "3") return x622_or_x623 ? "WF02D" : "WF01D";
  if (first_attendance == "4") return x622_or_x623 ? "WF02C" : "WF01C";
  return x622_or_x623 ? "WF02A" : "WF01A";
}

bool OutpatientHrgLogic::AssignX62Hrg(DataRecord& episode) const {
  const StringList* procedures = episode.FindList(item::Procedure);
  if (!procedures) return false;
  // The X62 code highest in the procedure hierarchy; the earliest wins a tie, and a code
  // outside the hierarchy or with a negative value is never taken.
  const Text* chosen = nullptr;
  int32_t best = -1;
  for (const Text& code : *procedures) {
    if (code.compare(0, 3, "X62") != 0) continue;
    const int32_t* value = FindListValue(hierarchy_, code);
    if (!value || *value <= best) continue;
    best = *value;
    chosen = &code;
  }
  if (!chosen) return false;
  TriggerMatch match = core1_.Select(*chosen, episode);
  if (!match) return false;
  const TriggerEntry& entry = *match.entry;
  if (entry.error_code.compare(0, 2, "UZ") == 0) episode.SetItem(item::HRG_ERROR, entry.error_code);
  episode.SetItem(item::HRG, entry.hrg);
  episode.SetItem(item::GroupingMethodFlag, "P");
  return true;
}

bool OutpatientHrgLogic::Run(DataRecord& episode) const {
  TracedStep traced(episode, "OutpatientHrgLogic");
  if (!IsPrepared()) return traced.Done(false);
  if (!episode.errors.empty()) {
    episode.SetItem(item::HRG, "UZ01Z");
    episode.SetItem(item::GroupingMethodFlag, "U");
    return traced.Done(true);
  }
  const Text& procedure_hrg = episode.Item(item::ProcHRG);
  if (!procedure_hrg.empty()) {
    episode.SetItem(item::HRG, procedure_hrg);
    episode.SetItem(item::GroupingMethodFlag, "P");
    return traced.Done(true);
  }
  if (AssignX62Hrg(episode)) return traced.Done(true);

  // Logic "Core5" files the rules meant for every attendance under the key "0".
  TriggerMatch match = core5_.Select("0", episode);
  if (match) {
    episode.SetItem(item::HRG, match.entry->hrg);
    episode.SetItem(item::GroupingMethodFlag, "G");
    return traced.Done(true);
  }

  bool x622_or_x623 = false;
  if (const StringList* procedures = episode.FindList(item::Procedure)) {
    for (const Text& code : *procedures) {
      if (code == "X622" || code == "X623") x622_or_x623 = true;
    }
  }
  episode.SetItem(item::HRG, AttendanceHrg(episode.ItemText(item::FIRSTATT), x622_or_x623));
  episode.SetItem(item::GroupingMethodFlag, "O");
  return traced.Done(true);
}

}  // namespace tessel
