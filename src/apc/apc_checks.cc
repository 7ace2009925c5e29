#include "apc/apc_checks.h"

#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "method/field_rows.h"
#include "method/upper_case_codes.h"
#include "record/error_record.h"
#include "record/item_registry.h"
#include "record/message_table.h"
#include "record/number_reading.h"
#include "record/string_hash.h"

namespace tessel {

namespace {

// Items that must agree between consecutive episodes, in reporting order.
constexpr const char* kConsistencyFields[] = {"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"};

constexpr FieldRow kEpisodeFields[] = {
    {"Age", "Age", false, "0"},
    {"SEX", "SEX", false},
    {"ADMISORC", "ADMISORC", false},
    {"ADMIMETH", "ADMIMETH", false},
    {"DISDEST", "DISDEST", false},
    {"DISMETH", "DISMETH", false},
    {"MAINSPEF", "MAINSPEF", false},
    {"TRETSPEF", "TRETSPEF", false},
    {"NEOCARE", "NEOCARE", true},
    {"Diagnosis", "ICD", true},
    {"Procedure", "OPCS", true},
    {"EpiDur", "EpiDur", false, "0", "", "EpiDurV"},
    {"CLASSPAT", "CLASSPAT", false},
    {"CRITICALCAREDAYS", "EpiDur", true, "0"},
    {"REHABILITATIONDAYS", "EpiDur", true, "0"},
    {"SPCDAYS", "EpiDur", true, "0"},
    {"Id", "EPIORDER", true},
    {"PROCODET", "", false},
};

constexpr FieldRow kSpellFields[] = {
    {"Id", "", false},
};

// `Key` is an ItemId or a name.
template <typename Key>
bool SameItem(const DataRecord& a, const DataRecord& b, const Key& name) {
  const Text* x = a.FindItem(name);
  const Text* y = b.FindItem(name);
  return x && y && *x == *y;
}

ErrorRecord SpellError(std::string_view field, int32_t message) {
  return ErrorRecord::Make(field, "", message, kSectionEpisode);
}

// What the spell checks have reported so far: each kind of error appears once per spell.
struct ReportedOnce {
  std::vector<std::string> inconsistent;
  bool falls = false;
  bool rises = false;
  bool not_unique = false;

  bool FirstInconsistency(const std::string& field) {
    for (const std::string& seen : inconsistent) {
      if (seen == field) return false;
    }
    inconsistent.push_back(field);
    return true;
  }
};

}  // namespace

void APCChecks::Build(const ReferenceData& data) {
  Reset();
  const ValidationLists& lists = data.validation_lists();
  // A missing list only leaves its field unchecked.
  auto episode = MakeValidator(lists, kEpisodeFields);
  auto spell = std::make_unique<SpellValidator>(lists);
  AddFieldRows(*spell, kSpellFields);
  for (const char* field : kConsistencyFields) spell->consistency_fields.emplace_back(field);
  std::vector<ItemId> ids;
  for (const std::string& field : spell->consistency_fields) ids.push_back(RegisterItemName(field));

  episode_validator_ = std::move(episode);
  spell_validator_ = std::move(spell);
  consistency_ids_ = std::move(ids);
}

void APCChecks::Reset() {
  episode_validator_.reset();
  spell_validator_.reset();
  consistency_ids_.clear();
}

bool APCChecks::CheckEpisode(DataRecord& episode) const {
  TracedStep traced(episode, "APCChecks.CheckEpisode");
  if (!episode_validator_) return traced.Done(false);
  bool ok = true;

  const Text* id = episode.FindItem(item::Id);
  if (!id || id->empty()) {
    episode.AddError(ErrorRecord::Make("Id", "", kMsgBlank, kSectionEpisode));
    ok = false;
  }

  StringList& diagnoses = episode.List(item::Diagnosis);
  if (diagnoses.empty() || diagnoses.front().empty()) {
    // Reported against the primary position: without it there is nothing to group on.
    episode.AddError(ErrorRecord::MakeAt("Diagnosis", "", 0, kMsgBlank, kSectionEpisode));
    ok = false;
  } else {
    UpperCaseCodes(diagnoses);
  }

  UpperCaseCodes(episode.List(item::Procedure));

  const bool valid = episode_validator_->Validate(episode);
  return traced.Done(ok && valid);
}

bool APCChecks::CheckSpell(GroupingRequest& request) const {
  TracedStep traced(request.spell, "APCChecks.CheckSpell");
  DataRecord& spell = request.spell;
  const EpisodeList& episodes = request.episodes;
  bool ok = true;

  if (episodes.empty() || episodes.size() > static_cast<std::size_t>(kAPCMaxEpisodes)) {
    spell.AddError(SpellError("", kMsgTooManyEpisodes));
    ok = false;
  }

  // The ids are the episodes' own texts, which outlive the checks; the set lives in the
  // request arena, so checking a spell takes nothing from the heap.
  boost::unordered_flat_set<std::string_view, StringHash, StringEqual,
                            ArenaAllocator<std::string_view>>
      seen_ids;
  if (!episodes.empty()) {
    if (const Text* id = episodes.front().FindItem(item::Id)) seen_ids.insert(*id);
  }

  std::vector<std::string> fixed_fields;
  const std::vector<std::string>* consistency = nullptr;
  if (spell_validator_) {
    consistency = &spell_validator_->consistency_fields;
  } else {
    for (const char* field : kConsistencyFields) fixed_fields.emplace_back(field);
    consistency = &fixed_fields;
  }

  ReportedOnce reported;
  for (std::size_t i = 1; i < episodes.size(); ++i) {
    const DataRecord& previous = episodes[i - 1];
    const DataRecord& current = episodes[i];

    for (std::size_t f = 0; f < consistency->size(); ++f) {
      const std::string& field = (*consistency)[f];
      const bool same = spell_validator_ ? SameItem(previous, current, consistency_ids_[f])
                                         : SameItem(previous, current, field);
      if (same) continue;
      ok = false;
      if (reported.FirstInconsistency(field)) spell.AddError(SpellError(field, kMsgInconsistent));
    }

    // Without both ages the age checks mean nothing, and neither do later pairs.
    if (!previous.HasItem(item::Age) || !current.HasItem(item::Age)) {
      spell.AddError(ErrorRecord::FreeText("Age", "Age must be present in every episode"));
      return traced.Done(false);
    }

    const int64_t age_before = ReadAtoi(previous.ItemText(item::Age));
    const int64_t age_after = ReadAtoi(current.ItemText(item::Age));
    // The previous episode's adjusted duration: each started year allows one year more.
    const int64_t duration = ReadAtoi(previous.ItemText(item::EpiDur));
    if (age_after < age_before) {
      ok = false;
      if (!reported.falls) spell.AddError(SpellError("Age", kMsgFalls));
      reported.falls = true;
    }
    if (age_after - age_before > (duration + 365) / 365) {
      ok = false;
      if (!reported.rises) spell.AddError(SpellError("Age", kMsgRisesTooMuch));
      reported.rises = true;
    }

    const Text* previous_id = previous.FindItem(item::Id);
    const Text* current_id = current.FindItem(item::Id);
    if (previous_id && current_id) {
      if (seen_ids.contains(*current_id)) {
        ok = false;
        if (!reported.not_unique) spell.AddError(SpellError("Id", kMsgNotUnique));
        reported.not_unique = true;
      } else {
        seen_ids.insert(*current_id);
      }
    }
  }

  // Without a validator (never prepared) the spell cannot have passed.
  const bool valid = spell_validator_ ? spell_validator_->Validate(spell) : false;
  return traced.Done(ok && valid);
}

}  // namespace tessel
