#include "apc/apc_processor.h"

#include <string>
#include <utility>

#include "apc/admission_items.h"
#include "apc/diagnosis_cc.h"
#include "apc/duration_figures.h"
#include "apc/hrg_selection.h"
#include "record/message_table.h"

namespace tessel {

namespace {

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
  std::vector<ErrorRecord> kept;
  kept.reserve(record.errors.size());
  for (ErrorRecord& error : record.errors) {
    if (!IsEpisodeLevelCodeError(error)) kept.push_back(std::move(error));
  }
  record.errors = std::move(kept);
}

}  // namespace

bool APCProcessor::Prepare(const ReferenceData* data) {
  // Start from nothing, so that no object keeps a reference into a store loaded again.
  checks_.Reset();
  code_delete_ = CodeDeleteLogic{};
  combination_ = CombinationLogic{};
  unbundled_ = UnbundledLogic{};
  spc_ = SPCLogic{};
  core1_procedure_ = Core1ProcedureLogic{};
  attributes_ = AttributeLists{};
  trauma_ = TraumaLogic{};
  burn_ = BurnLogic{};
  global_exception_ = GlobalExceptionLogic{};
  core1_diagnosis_ = Core1DiagnosisLogic{};
  episode_pbc_ = PBCLogic{};
  spell_pbc_ = PBCLogic{};
  spell_logic_ = SpellLogic{};
  data_ = nullptr;
  bp_ = BPLogic{};
  if (!data) return false;

  checks_.Build(*data);
  if (!attributes_.Build(*data)) return false;
  if (!code_delete_.Prepare(*data)) return false;
  if (!combination_.Prepare(*data, attributes_, code_delete_)) return false;
  if (!unbundled_.Prepare(*data, attributes_, code_delete_)) return false;
  if (!spc_.Prepare(*data, attributes_, code_delete_)) return false;
  if (!burn_.Prepare(*data, attributes_)) return false;
  if (!trauma_.Prepare(*data, attributes_)) return false;
  if (!core1_procedure_.Prepare(*data, attributes_)) return false;
  if (!global_exception_.Prepare(*data, attributes_)) return false;
  if (!core1_diagnosis_.Prepare(*data, attributes_)) return false;
  if (!episode_pbc_.Prepare(*data, attributes_)) return false;
  if (!spell_logic_.Prepare(*data)) return false;
  data_ = data;
  if (!bp_.Prepare(*data, attributes_)) return false;
  if (!spell_pbc_.Prepare(*data, attributes_)) return false;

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
  for (DataRecord& episode : request->episodes) GroupEpisode(episode);
  if (request->episodes.size() == 1) {
    GroupOneEpisodeSpell(*request);
  } else {
    GroupSeveralEpisodeSpell(*request);
  }
  return true;
}

void APCProcessor::GroupEpisode(DataRecord& episode) const {
  const bool valid = checks_.CheckEpisode(episode);
  episode.SetItem("SpellReportFlag", "0");
  // The procedures as received, before combination, unbundling and deletion change them.
  const StringList& procedures = episode.List("Procedure");
  if (!episode.HasList("ProcedureOld")) episode.List("ProcedureOld") = procedures;
  episode.SetItem("EpiDurValue", episode.Item("EpiDur"));
  ComputeDurationFigures(episode);
  BuildDiagnosisCC(episode);
  combination_.Combine(episode);
  const bool unbundled_ok = unbundled_.Run(episode);
  spc_.Run(episode);
  trauma_.Run(episode);
  burn_.Run(episode);
  core1_procedure_.Run(episode);
  global_exception_.Run(episode);
  core1_diagnosis_.Run(episode);
  SelectHRG(episode);
  episode_pbc_.RunEpisode(episode);

  if (!valid || !unbundled_ok || !episode.errors.empty()) {
    MarkUngroupable(episode);
    episode.success = false;
  } else {
    episode.success = true;
  }
}

void APCProcessor::RunBPOnOriginalProcedures(DataRecord& record) const {
  StringList grouped = record.List("Procedure");
  record.List("Procedure") = record.List("ProcedureOld");
  bp_.Run(record);
  record.List("Procedure") = std::move(grouped);
}

void APCProcessor::GroupOneEpisodeSpell(GroupingRequest& request) const {
  DataRecord& spell = request.spell;
  DataRecord& episode = request.episodes.front();
  const bool spell_ok = checks_.CheckSpell(request);
  // The episode represents the spell: every spell output is read from it.
  request.spell_output = &episode;

  episode.SetItem("SpellReportFlag", "1");
  episode.AddItem("EpiCount", "1");
  const std::string* critical_care = episode.FindItem("CRITICALCAREDAYS");
  if (!critical_care || critical_care->empty()) episode.SetItem("CRITICALCAREDAYS", "0");
  const StringList* diagnoses = episode.FindList("Diagnosis");
  if (diagnoses && !diagnoses->empty()) {
    episode.AddItem("PDiag", diagnoses->front());
    if (diagnoses->size() > 1) episode.AddItem("SDiag", (*diagnoses)[1]);
  }
  // An ungroupable spell reports neither special service codes nor best practice codes.
  if (!IsUngroupable(episode)) {
    StringList ssc = episode.List("SSC");
    episode.List("SpellSSC") = std::move(ssc);
    RunBPOnOriginalProcedures(episode);
  }
  // Copies read their source the way every set does: an absent source is created empty.
  // The items map is node based, so each source stays valid while its copy is inserted.
  episode.SetItem("PSSCLASSPAT", episode.Item("CLASSPAT"));
  episode.SetItem("PSSAge", episode.Item("Age"));
  episode.SetItem("SpellReportingEpiDur", episode.Item("ReportingEpiDur"));
  episode.SetItem("SpellEpiDurValue", episode.Item("EpiDurValue"));
  DeriveAdmissionItems(episode);

  // The spell's own record is not reported for its HRG (the episode's is), but a spell that
  // failed its checks is not a grouped spell, and its success says so.
  if (!spell_ok) MarkUngroupable(spell);
  spell.success = episode.success && spell_ok;
}

void APCProcessor::GroupSeveralEpisodeSpell(GroupingRequest& request) const {
  DataRecord& spell = request.spell;
  spell.AddItem("EpiCount", std::to_string(request.episodes.size()));
  bool ok = checks_.CheckSpell(request);
  for (const DataRecord& episode : request.episodes) ok = ok && episode.success;

  MergeSpellProcedures(request);
  combination_.Combine(spell);
  spell_logic_.Run(request);
  BuildDiagnosisCC(spell);
  if (!request.episodes.empty() && request.episodes.front().HasItem("TraumaHRG")) {
    trauma_.Run(spell);
  }
  burn_.Run(spell);
  core1_procedure_.Run(spell);
  global_exception_.Run(spell);
  core1_diagnosis_.Run(spell);
  SelectHRG(spell);
  spell_pbc_.RunSpell(spell);
  RemoveEpisodeLevelCodeErrors(spell);
  DeriveAdmissionItems(spell);
  if (!ok) MarkUngroupable(spell);
  if (!IsUngroupable(spell)) {
    StringList ssc;
    if (const StringList* given = spell.FindList("SSC")) ssc = *given;
    spell.List("SpellSSC") = std::move(ssc);
    RunBPOnOriginalProcedures(spell);
  }
  spell.success = !IsUngroupable(spell);
}

}  // namespace tessel
