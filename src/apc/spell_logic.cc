#include "apc/spell_logic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "record/error_record.h"
#include "record/number_reading.h"

namespace tessel {

namespace {

constexpr std::size_t kNoEpisode = std::numeric_limits<std::size_t>::max();
// The rank of an episode chosen for its trauma HRG or its procedure: diagnoses no longer compete.
constexpr int64_t kTopRank = 9999;
// Procedure hierarchy values up to this one do not make an episode dominant.
constexpr int64_t kMinDominantProcedureValue = 2;
constexpr std::size_t kSpellDiagnosisReserve = 30;

const StringList& ListOrEmpty(const DataRecord& record, ItemId name) {
  static const StringList kEmpty;
  const StringList* list = record.FindList(name);
  return list ? *list : kEmpty;
}

// An absent item copies as an empty text.
void CopyItem(const DataRecord& from, ItemId from_name, DataRecord& to, ItemId to_name) {
  to.SetItem(to_name, from.ItemText(from_name));
}

// The index of the episode `record` points at, or kNoEpisode.
std::size_t EpisodeIndex(const GroupingRequest& request, const DataRecord* record) {
  for (std::size_t e = 0; e < request.episodes.size(); ++e) {
    if (&request.episodes[e] == record) return e;
  }
  return kNoEpisode;
}

bool IsKey(const CodeList* list, std::string_view code) {
  return FindListValue(list, code) != nullptr;
}

}  // namespace

void MergeSpellProcedures(GroupingRequest& request, ProcedureOrigins* origins_out) {
  StringList& procedures = request.spell.List(item::Procedure);
  StringList& procedures_old = request.spell.List(item::ProcedureOld);
  ProcedureOrigins& origins = *origins_out;
  // Origins run in step with the list; entries the spell already held came from no episode.
  origins.resize(procedures.size(), nullptr);
  const std::size_t count = request.episodes.size();
  // Room for every code and separator at once: in the arena, each size a list outgrows stays
  // taken, which for a spell of many episodes is as much again as the list. Only blanks
  // standing between codes can take more.
  std::size_t codes = 0;
  std::size_t old_codes = 0;
  for (const DataRecord& episode : request.episodes) {
    codes += ListOrEmpty(episode, item::Procedure).size() + 1;
    old_codes += ListOrEmpty(episode, item::ProcedureOld).size();
  }
  procedures.reserve(procedures.size() + codes);
  origins.reserve(origins.size() + codes);
  procedures_old.reserve(procedures_old.size() + old_codes);
  for (std::size_t e = 0; e < count; ++e) {
    const DataRecord& episode = request.episodes[e];
    bool gap = false;
    const StringList& episode_procedures = ListOrEmpty(episode, item::Procedure);
    for (std::size_t i = 0; i < episode_procedures.size(); ++i) {
      if (episode_procedures[i].empty()) {
        gap = true;
        continue;
      }
      // A run of blanks becomes one blank entry, so rules still see that codes stood apart.
      if (gap) {
        procedures.emplace_back();
        origins.push_back(&episode);
      }
      procedures.AppendFrom(episode_procedures, i);
      origins.push_back(&episode);
      gap = false;
    }
    if (e + 1 < count) {
      procedures.emplace_back("|");
      origins.push_back(&episode);
    }
    const StringList& old = ListOrEmpty(episode, item::ProcedureOld);
    procedures_old.insert(procedures_old.end(), old);
  }
}

bool SpellLogic::Prepare(const ReferenceData& data, std::string* error) {
  Reset();
  const StepBinder bind(data, "SpellLogic", error);
  const CodeList* procedure_hierarchy = bind.List("ProcHier");
  if (!procedure_hierarchy) return false;
  const CodeList* diagnosis_hierarchy = bind.List("DiagHier");
  if (!diagnosis_hierarchy) return false;
  const CodeList* pnco = bind.List("PNCO");
  if (!pnco) return false;
  procedure_hierarchy_ = procedure_hierarchy;
  diagnosis_hierarchy_ = diagnosis_hierarchy;
  pnco_ = pnco;
  prepared_ = true;
  return true;
}

bool SpellLogic::Run(GroupingRequest& request, const ProcedureOrigins& origins) const {
  TracedStep traced(request.spell, "SpellLogic");
  if (!prepared_) return traced.Done(false);
  DataRecord& spell = request.spell;
  if (request.episodes.empty()) {
    spell.AddError(ErrorRecord::FreeText("SPELL", "Zero episode spell"));
    return traced.Done(false);
  }
  const StringList& procedures = spell.List(item::Procedure);
  StringList& diagnoses = spell.List(item::Diagnosis);
  StringList& unbundled = spell.List(item::UnbundledHRG);
  const DataRecord& first = request.episodes.front();

  std::size_t dominant = kNoEpisode;
  int64_t rank = -1;

  // The episode holding the spell's highest-ranking procedure (earliest on ties).
  int64_t best = -1;
  std::size_t best_episode = kNoEpisode;
  for (std::size_t i = 0; i < procedures.size() && i < origins.size(); ++i) {
    const int32_t* value = FindListValue(procedure_hierarchy_, procedures[i]);
    if (!value || *value <= best) continue;
    const std::size_t origin = EpisodeIndex(request, origins[i]);
    if (origin == kNoEpisode) continue;
    best = *value;
    best_episode = origin;
  }
  if (best > kMinDominantProcedureValue) {
    dominant = best_episode;
    rank = kTopRank;
  }

  CopyItem(first, item::ADMIMETH, spell, item::ADMIMETH);
  CopyItem(first, item::ADMISORC, spell, item::ADMISORC);
  CopyItem(first, item::CLASSPAT, spell, item::PSSCLASSPAT);
  CopyItem(first, item::Age, spell, item::PSSAge);

  // A trauma spell is represented by its first episode, whatever the procedures say.
  const Text* trauma = first.FindItem(item::TraumaHRG);
  if (trauma && !trauma->empty()) {
    dominant = 0;
    rank = kTopRank;
  }

  // Room for all of the spell's codes at once, as for the procedures.
  std::size_t diagnosis_codes = 0;
  std::size_t unbundled_codes = 0;
  for (const DataRecord& episode : request.episodes) {
    diagnosis_codes += ListOrEmpty(episode, item::Diagnosis).size();
    unbundled_codes += ListOrEmpty(episode, item::UnbundledHRG).size();
  }
  diagnoses.reserve(std::max(kSpellDiagnosisReserve, diagnoses.size() + diagnosis_codes + 1));
  unbundled.reserve(unbundled.size() + unbundled_codes);
  bool pnco_flag = false;
  int64_t duration_sum = 0;
  int64_t received_duration_sum = 0;
  int64_t critical_care_sum = 0;
  for (std::size_t e = 0; e < request.episodes.size(); ++e) {
    const DataRecord& episode = request.episodes[e];
    if (const StringList* episode_unbundled = episode.FindList(item::UnbundledHRG)) {
      unbundled.insert(unbundled.end(), *episode_unbundled);
    }
    const StringList& episode_diagnoses = ListOrEmpty(episode, item::Diagnosis);
    if (!episode_diagnoses.empty()) {
      if (rank < kTopRank) {
        // Strictly greater: the earliest episode keeps the rank on equal values.
        const int32_t* value = FindListValue(diagnosis_hierarchy_, episode_diagnoses[0]);
        if (value && *value > rank) {
          rank = *value;
          dominant = e;
        }
      }
      // The dominant episode's diagnoses lead the spell's list, so its primary is the spell's.
      diagnoses.insert(dominant == e ? diagnoses.begin() : diagnoses.end(), episode_diagnoses);
    } else if (diagnoses.empty()) {
      diagnoses.emplace_back();
    }
    if (!pnco_flag) {
      bool any_pnco = false;
      for (const Text& code : episode_diagnoses) any_pnco = any_pnco || IsKey(pnco_, code);
      pnco_flag = !any_pnco;
    }
    duration_sum += ReadAtoi(episode.ItemText(item::EpiDur));
    received_duration_sum += ReadAtoi(episode.ItemText(item::EpiDurValue));
    critical_care_sum += ReadAtoi(episode.ItemText(item::CRITICALCAREDAYS));
  }
  if (rank == -1 || dominant == kNoEpisode) dominant = 0;

  DataRecord& represent = request.episodes[dominant];
  represent.SetItem(item::SpellReportFlag, "1");
  for (ItemId name : {item::Age, item::SEX, item::CLASSPAT, item::MAINSPEF, item::TRETSPEF,
                      item::NEOCARE}) {
    CopyItem(represent, name, spell, name);
  }
  const StringList& represent_diagnoses = ListOrEmpty(represent, item::Diagnosis);
  if (!represent_diagnoses.empty()) {
    spell.AddItem(item::PDiag, represent_diagnoses[0]);
    if (represent_diagnoses.size() > 1) spell.AddItem(item::SDiag, represent_diagnoses[1]);
  }
  const DataRecord& last = request.episodes.back();
  CopyItem(last, item::DISMETH, spell, item::DISMETH);
  CopyItem(last, item::DISDEST, spell, item::DISDEST);

  // Blank, in place, repeats of the primary diagnosis and (when some episode lacks one) the
  // PNCO codes; positions stay where they were.
  for (std::size_t j = 0; j < diagnoses.size(); ++j) {
    if (j > 0 && diagnoses[j] == diagnoses[0]) {
      diagnoses.Set(j, std::string_view());
    } else if (pnco_flag && IsKey(pnco_, diagnoses[j])) {
      diagnoses.Set(j, std::string_view());
    }
  }

  const std::string duration = DecimalText(duration_sum);
  spell.SetItem(item::EpiDur, duration);
  spell.SetItem(item::SpellEpiDurValue, DecimalText(received_duration_sum));
  spell.SetItem(item::CRITICALCAREDAYS, DecimalText(critical_care_sum));
  spell.SetItem(item::SpellReportingEpiDur, duration);
  const Text* classpat = spell.FindItem(item::CLASSPAT);
  if (duration_sum == 0 && classpat && *classpat == "1") {
    spell.SetItem(item::SpellReportingEpiDur, "1");
  }
  return traced.Done(true);
}

}  // namespace tessel
