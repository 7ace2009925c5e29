#include "outpatient/outpatient_hrg_logic.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "refdata/trigger_selector.h"

namespace tessel {

bool OutpatientHrgLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes) {
  *this = OutpatientHrgLogic{};
  const CodeList* hierarchy = data.FindCodeList("ProcHier");
  const TriggerCodeTable* core1 = data.FindTriggerTable("Core1", "OPCS");
  const TriggerCodeTable* core5 = data.FindTriggerTable("Core5", "Default");
  if (!hierarchy || !core1 || !core5 || !attributes || !attributes->IsBuilt()) return false;
  hierarchy_ = hierarchy;
  core1_ = core1;
  core5_ = core5;
  attributes_ = attributes;
  prepared_ = true;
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
  const StringList* procedures = episode.FindList("Procedure");
  if (!procedures) return false;
  // The X62 code highest in the procedure hierarchy; the earliest wins a tie, and a code
  // outside the hierarchy or with a negative value is never taken.
  const std::string* chosen = nullptr;
  int32_t best = -1;
  for (const std::string& code : *procedures) {
    if (code.compare(0, 3, "X62") != 0) continue;
    const int32_t* value = FindListValue(hierarchy_, code);
    if (!value || *value <= best) continue;
    best = *value;
    chosen = &code;
  }
  if (!chosen) return false;
  TriggerMatch match = SelectTriggerFor(core1_, *chosen, episode, *attributes_, false);
  if (!match) return false;
  const TriggerEntry& entry = *match.entry;
  if (entry.error_code.compare(0, 2, "UZ") == 0) episode.SetItem("HRG_ERROR", entry.error_code);
  episode.SetItem("HRG", entry.hrg);
  episode.SetItem("GroupingMethodFlag", "P");
  return true;
}

void OutpatientHrgLogic::Run(DataRecord& episode) const {
  if (!prepared_) return;
  if (!episode.errors.empty()) {
    episode.SetItem("HRG", "UZ01Z");
    episode.SetItem("GroupingMethodFlag", "U");
    return;
  }
  const std::string& procedure_hrg = episode.Item("ProcHRG");
  if (!procedure_hrg.empty()) {
    episode.SetItem("HRG", procedure_hrg);
    episode.SetItem("GroupingMethodFlag", "P");
    return;
  }
  if (AssignX62Hrg(episode)) return;

  // Logic "Core5" files the rules meant for every attendance under the key "0".
  TriggerMatch match = SelectTriggerFor(core5_, "0", episode, *attributes_, false);
  if (match) {
    episode.SetItem("HRG", match.entry->hrg);
    episode.SetItem("GroupingMethodFlag", "G");
    return;
  }

  bool x622_or_x623 = false;
  if (const StringList* procedures = episode.FindList("Procedure")) {
    for (const std::string& code : *procedures) {
      if (code == "X622" || code == "X623") x622_or_x623 = true;
    }
  }
  episode.SetItem("HRG", AttendanceHrg(episode.ItemText("FIRSTATT"), x622_or_x623));
  episode.SetItem("GroupingMethodFlag", "O");
}

}  // namespace tessel
