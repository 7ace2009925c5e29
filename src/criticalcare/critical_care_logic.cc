#include "criticalcare/critical_care_logic.h"

#include <string_view>

#include "refdata/step_binding.h"

namespace tessel {

namespace {

constexpr std::size_t kSecondStageKeyLength = 4;

}  // namespace

const CriticalCareSettings& PaediatricCareSettings() {
  static const CriticalCareSettings kSettings = {
      "PCCHier", "PCC1", "CCAC", "PCC2", "HRG6", /*floor=*/0, "Procedure",
      /*copy_uz_error=*/true};
  return kSettings;
}

const CriticalCareSettings& NeonatalCareSettings() {
  static const CriticalCareSettings kSettings = {
      "NCCHier", "NCC1", "CCAC", nullptr, nullptr, /*floor=*/-1, "CCAC",
      /*copy_uz_error=*/false};
  return kSettings;
}

bool CriticalCareLogic::Prepare(const ReferenceData& data, const AttributeLists* attributes,
                                const CriticalCareSettings& settings, std::string* error) {
  Reset();
  const StepBinder bind(data, "CriticalCareLogic", error);
  if (!bind.Attributes(attributes, /*must_be_built=*/false)) return false;
  const CodeList* hierarchy = bind.List(settings.hierarchy);
  if (!hierarchy) return false;
  const TriggerCodeTable* first = bind.TriggerTable(settings.logic, settings.trigger_field);
  if (!first) return false;
  const TriggerCodeTable* second = nullptr;
  if (settings.second_logic) {
    second = bind.TriggerTable(settings.second_logic, settings.second_field);
    if (!second) return false;
  }
  settings_ = &settings;
  attributes_ = attributes;
  hierarchy_ = hierarchy;
  first_stage_ = first;
  second_stage_ = second;
  prepared_ = true;
  return true;
}

bool CriticalCareLogic::SelectDominantCode(DataRecord& episode, std::size_t* position) const {
  TracedStep traced(episode, "CriticalCareLogic.SelectDominantCode");
  if (!prepared_) return traced.Done(false);
  const StringList* codes = episode.FindList(item::CCAC);
  if (!codes) return traced.Done(false);
  int32_t best = settings_->floor;
  bool taken = false;
  for (std::size_t i = 0; i < codes->size(); ++i) {
    const int32_t* value = FindListValue(hierarchy_, (*codes)[i]);
    // Strictly greater: of equal values the earliest code stays dominant.
    if (!value || *value <= best) continue;
    best = *value;
    *position = i;
    episode.SetItem(item::DomCC, (*codes)[i]);
    taken = true;
  }
  return traced.Done(taken);
}

const TriggerEntry* CriticalCareLogic::AssignHrg(DataRecord& episode,
                                                 std::size_t position) const {
  TracedStep traced(episode, "CriticalCareLogic.AssignHrg");
  if (!prepared_) return nullptr;
  // Items stay put while others are added, so the view outlives the gate items set below.
  const std::string_view dominant = episode.ItemText(item::DomCC);
  const GroupList* groups = FindTriggerGroups(first_stage_, dominant);
  // Written even when the code has no triggers, so later rules find the trigger position.
  SetGateTrigger(episode, settings_->gate_field, position);
  if (!groups) {
    if (TraceSink* trace = TraceOf(episode)) NoteLookupMiss(*trace, dominant);
    return nullptr;
  }
  TriggerMatch match =
      SelectTrigger(*groups, episode, *attributes_, /*dgvp_mode=*/true, dominant);
  if (!match) return nullptr;
  const TriggerEntry* entry = match.entry;
  episode.SetItem(item::HRG, entry->hrg);
  if (settings_->copy_uz_error && entry->error_code.compare(0, 2, "UZ") == 0) {
    episode.SetItem(item::HRG_ERROR, entry->error_code);
  }
  if (second_stage_) {
    const std::string_view key = std::string_view(entry->hrg).substr(0, kSecondStageKeyLength);
    TriggerMatch refined =
        SelectTriggerFor(second_stage_, key, episode, *attributes_, /*dgvp_mode=*/true);
    if (refined) episode.SetItem(item::HRG, refined.entry->hrg);
  }
  return entry;
}

}  // namespace tessel
