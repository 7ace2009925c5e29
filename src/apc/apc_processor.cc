#include "apc/apc_processor.h"

#include <string>
#include <utility>

#include "apc/admission_items.h"
#include "apc/diagnosis_cc.h"
#include "apc/duration_figures.h"
#include "apc/hrg_selection.h"
#include "record/message_table.h"
#include "refdata/step_binding.h"

namespace tessel {

namespace {

// About what an admitted spell's record holds once grouped (the spell outputs and the items the
// spell steps work with).
constexpr std::size_t kSpellItems = 48;

// Errors the diagnosis and procedure steps raise again on the spell record; the episodes
// that hold the codes already report them, so the spell does not repeat them.
bool IsEpisodeLevelCodeError(const ErrorRecord& error) {
  switch (error.message) {
    case kMsgUZ01:
    case kMsgUZ02:
    case kMsgUZ03:
    case kMsgUZ04:
    case kMsgUZ05:
    case kMsgUZ06:
      return true;
    default:
      return false;
  }
}

void RemoveEpisodeLevelCodeErrors(DataRecord& record) {
  ErrorList& errors = record.MutableErrors();
  ErrorList kept;
  kept.reserve(errors.size());
  for (ErrorRecord& error : errors) {
    if (!IsEpisodeLevelCodeError(error)) kept.push_back(std::move(error));
  }
  errors = std::move(kept);
}

}  // namespace

bool APCProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  Steps& s = steps_;
  s.checks.Build(data);
  if (!BuildAttributeLists(data, &s.attributes, error)) return false;
  const AttributeLists* attributes = &s.attributes;
  if (!s.code_delete.Prepare(data, error)) return false;
  if (!s.combination.Prepare(data, attributes, &s.code_delete, error)) return false;
  if (!s.unbundled.Prepare(data, attributes, &s.code_delete, error)) return false;
  if (!s.spc.Prepare(data, attributes, &s.code_delete, error)) return false;
  if (!s.burn.Prepare(data, attributes, error)) return false;
  if (!s.trauma.Prepare(data, attributes, error)) return false;
  if (!s.core1_procedure.Prepare(data, attributes, error)) return false;
  if (!s.global_exception.Prepare(data, attributes, error)) return false;
  if (!s.core1_diagnosis.Prepare(data, attributes, error)) return false;
  if (!s.episode_pbc.Prepare(data, attributes, error)) return false;
  if (!s.spell_logic.Prepare(data, error)) return false;
  if (!s.bp.Prepare(data, attributes, error)) return false;
  if (!s.spell_pbc.Prepare(data, attributes, error)) return false;
  s.prefetch_codes = s.core1_diagnosis.PrefetchPays() || s.episode_pbc.PrefetchPays() ||
                     s.trauma.PrefetchPays() || s.unbundled.PrefetchPays() ||
                     s.core1_procedure.PrefetchPays();

  SetFieldLists(
      {"PROCODET", "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH",
       "EpiDur", "MAINSPEF", "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure",
       "CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"},
      {"HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount", "EpiDur",
       "CRITICALCAREDAYS", "PBC", "UnbundledHRG", "SpellSSC", "BP"},
      {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur", "SpellReportFlag", "UnbundledHRG",
       "SSC"});
  return true;
}

bool APCProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  // An admitted spell ends with a few dozen items of its own: room for them at once spares its
  // index the rebuilds it would go through as the spell steps add them one by one.
  request->spell.items.reserve(kSpellItems);
  for (DataRecord& episode : request->episodes) GroupEpisode(episode);
  if (request->episodes.size() == 1) {
    GroupOneEpisodeSpell(*request);
  } else {
    GroupSeveralEpisodeSpell(*request);
  }
  return true;
}

void APCProcessor::PrefetchEpisodeCodes(const DataRecord& episode,
                                        TriggerPrefetch& prefetch) const {
  steps_.core1_diagnosis.Prefetch(episode, prefetch);
  steps_.episode_pbc.PrefetchEpisode(episode, prefetch);
  steps_.trauma.Prefetch(episode, prefetch);
  steps_.unbundled.Prefetch(episode, prefetch);
  steps_.core1_procedure.Prefetch(episode);
}

void APCProcessor::GroupEpisode(DataRecord& episode) const {
  TracedStep traced(episode, "GroupEpisode");
  // On a full table set each step's search of a code is a chain of cache misses, one step
  // after another. Made here, before validation, the searches of the different codes and
  // tables do not depend on each other, so their misses overlap, and the validation work
  // hides some of them; the steps then find the lines in the cache.
  TriggerPrefetch prefetch;
  if (steps_.prefetch_codes) PrefetchEpisodeCodes(episode, prefetch);
  const bool valid = steps_.checks.CheckEpisode(episode);
  // The lists found have arrived by now: the next links of their chains are asked for.
  if (steps_.prefetch_codes) prefetch.PrefetchFirstGroups();
  episode.SetItem(item::SpellReportFlag, "0");
  // The procedures as received, before combination, unbundling and deletion change them.
  const StringList& procedures = episode.List(item::Procedure);
  if (!episode.HasList(item::ProcedureOld)) episode.List(item::ProcedureOld) = procedures;
  episode.SetItem(item::EpiDurValue, episode.Item(item::EpiDur));
  ComputeDurationFigures(episode);
  BuildDiagnosisCC(episode);
  if (steps_.prefetch_codes) prefetch.PrefetchFirstRules();
  steps_.combination.Run(episode);
  const bool unbundled_ok = steps_.unbundled.Run(episode);
  steps_.spc.Run(episode);
  steps_.trauma.Run(episode);
  steps_.burn.Run(episode);
  steps_.core1_procedure.Run(episode);
  steps_.global_exception.Run(episode);
  steps_.core1_diagnosis.Run(episode);
  SelectHRG(episode);
  steps_.episode_pbc.RunEpisode(episode);

  if (!valid || !unbundled_ok || !episode.errors.empty()) {
    MarkUngroupable(episode);
    episode.SetSuccess(false);
  } else {
    episode.SetSuccess(true);
  }
}

void APCProcessor::RunBPOnOriginalProcedures(DataRecord& record) const {
  // The grouped list is moved aside, not copied: the original codes replace it.
  StringList& procedures = record.List(item::Procedure);
  StringList grouped = std::move(procedures);
  procedures = record.List(item::ProcedureOld);
  steps_.bp.Run(record);
  record.List(item::Procedure) = std::move(grouped);
}

void APCProcessor::GroupOneEpisodeSpell(GroupingRequest& request) const {
  TracedStep traced(request.spell, "GroupOneEpisodeSpell");
  DataRecord& spell = request.spell;
  DataRecord& episode = request.episodes.front();
  const bool spell_ok = steps_.checks.CheckSpell(request);
  // The episode represents the spell: every spell output is read from it.
  request.spell_output = &episode;

  episode.SetItem(item::SpellReportFlag, "1");
  episode.AddItem(item::EpiCount, "1");
  const std::string* critical_care = episode.FindItem(item::CRITICALCAREDAYS);
  if (!critical_care || critical_care->empty()) episode.SetItem(item::CRITICALCAREDAYS, "0");
  const StringList* diagnoses = episode.FindList(item::Diagnosis);
  if (diagnoses && !diagnoses->empty()) {
    episode.AddItem(item::PDiag, diagnoses->front());
    if (diagnoses->size() > 1) episode.AddItem(item::SDiag, (*diagnoses)[1]);
  }
  // An ungroupable spell reports neither special service codes nor best practice codes.
  if (!IsUngroupable(episode)) {
    StringList ssc = episode.List(item::SSC);
    episode.List(item::SpellSSC) = std::move(ssc);
    RunBPOnOriginalProcedures(episode);
  }
  // Copies read their source the way every set does: an absent source is created empty.
  // The items map is node based, so each source stays valid while its copy is inserted.
  episode.SetItem(item::PSSCLASSPAT, episode.Item(item::CLASSPAT));
  episode.SetItem(item::PSSAge, episode.Item(item::Age));
  episode.SetItem(item::SpellReportingEpiDur, episode.Item(item::ReportingEpiDur));
  episode.SetItem(item::SpellEpiDurValue, episode.Item(item::EpiDurValue));
  DeriveAdmissionItems(episode);

  // The spell's own record is not reported for its HRG (the episode's is), but a spell that
  // failed its checks is not a grouped spell, and its success says so.
  if (!spell_ok) MarkUngroupable(spell);
  spell.SetSuccess(episode.success && spell_ok);
}

void APCProcessor::GroupSeveralEpisodeSpell(GroupingRequest& request) const {
  TracedStep traced(request.spell, "GroupSeveralEpisodeSpell");
  DataRecord& spell = request.spell;
  spell.AddItem(item::EpiCount, std::to_string(request.episodes.size()));
  bool ok = steps_.checks.CheckSpell(request);
  for (const DataRecord& episode : request.episodes) ok = ok && episode.success;

  ProcedureOrigins origins;
  MergeSpellProcedures(request, &origins);
  steps_.combination.Run(spell);
  steps_.spell_logic.Run(request, origins);
  BuildDiagnosisCC(spell);
  if (!request.episodes.empty() && request.episodes.front().HasItem(item::TraumaHRG)) {
    steps_.trauma.Run(spell);
  }
  steps_.burn.Run(spell);
  steps_.core1_procedure.Run(spell);
  steps_.global_exception.Run(spell);
  steps_.core1_diagnosis.Run(spell);
  SelectHRG(spell);
  steps_.spell_pbc.RunSpell(spell);
  RemoveEpisodeLevelCodeErrors(spell);
  DeriveAdmissionItems(spell);
  if (!ok) MarkUngroupable(spell);
  if (!IsUngroupable(spell)) {
    StringList ssc;
    if (const StringList* given = spell.FindList(item::SSC)) ssc = *given;
    spell.List(item::SpellSSC) = std::move(ssc);
    RunBPOnOriginalProcedures(spell);
  }
  spell.SetSuccess(!IsUngroupable(spell));
}

}  // namespace tessel
