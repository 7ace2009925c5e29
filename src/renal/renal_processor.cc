#include "renal/renal_processor.h"

#include <cctype>
#include <string>

#include "record/error_record.h"
#include "record/message_table.h"
#include "method/field_rows.h"
#include "refdata/step_binding.h"

namespace tessel {

namespace {

constexpr char kLogicName[] = "Renal";
constexpr char kModalityField[] = "RenalMod";
constexpr char kNotPrepared[] = "Renal Processor has not been initalised";
constexpr char kFailedHrg[] = "UZ01Z";
constexpr char kRenalErrorCode[] = "UZ14";

// The statuses are gathered into "RenalBBV" in this order, which differs from the order in
// which they are upper-cased.
const char* const kVirusItems[] = {"HBV", "HCV", "HIV"};
const char* const kBbvOrder[] = {"HCV", "HBV", "HIV"};

// A list missing from the tables only means that field goes unchecked.
constexpr FieldRow kEpisodeFields[] = {
    {"Age", "Age", false},
    {"RenalMod", "RenalMod", false},
    {"RenalSite", "RenalSite", false},
    {"RenalAccess", "RenalAccess", true},
    {"HCV", "RenalBBV", true},
    {"HBV", "RenalBBV", true},
    {"HIV", "RenalBBV", true},
};

}  // namespace

bool RenalProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  Steps& s = steps_;
  s.validator = MakeValidator(data.validation_lists(), kEpisodeFields);
  if (!BuildAttributeLists(data, &s.attributes, error)) return false;
  const StepBinder bind(data, "RenalProcessor", error);
  if (!bind.Trigger(kLogicName, kModalityField, &s.attributes, &s.modality)) return false;
  SetFieldLists({"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}, {},
                {"HRG"});
  return true;
}

bool RenalProcessor::Group(GroupingRequest* request) {
  if (!request) return false;
  DataRecord& spell = request->spell;
  spell.SetSuccess(false);
  if (!steps_.modality.IsBound()) {
    spell.AddError(ErrorRecord::FreeText("PLUGIN", kNotPrepared));
    return false;
  }
  if (request->episodes.empty()) return true;

  bool all_good = true;
  for (DataRecord& episode : request->episodes) {
    episode.SetSuccess(PrepareEpisode(episode));

    // An existing list keeps its elements; the three statuses go on its end.
    StringList& bbv = episode.List(item::RenalBBV);
    for (const char* name : kBbvOrder) bbv.emplace_back(episode.ItemText(name));

    SelectHrg(episode);
    if (!episode.success) {
      episode.SetItem(item::HRG, kFailedHrg);
      all_good = false;
    }
  }
  spell.SetSuccess(all_good);
  return true;
}

bool RenalProcessor::PrepareEpisode(DataRecord& episode) const {
  TracedStep traced(episode, "PrepareEpisode");
  if (!steps_.validator) return traced.Done(false);
  episode.AddItem(item::RenalAccess, "");
  for (const char* name : kVirusItems) {
    // Byte by byte through std::toupper, which follows the process's C locale: "C" unless the
    // host changed it, so only the 26 ASCII letters change and other bytes (UTF-8 sequences
    // among them) pass through untouched.
    // A text is set anew only when a letter changes: its bytes may be the request's own.
    const Text& text = episode.Item(name);
    auto upper = [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    bool changes = false;
    for (char c : text) changes |= upper(c) != c;
    if (!changes) continue;
    std::string upper_text = text.str();
    for (char& c : upper_text) c = upper(c);
    episode.SetItem(name, upper_text);
  }
  return traced.Done(steps_.validator->Validate(episode));
}

void RenalProcessor::SelectHrg(DataRecord& episode) const {
  TracedStep traced(episode, "SelectHrg");
  // Read through the creating access: a missing modality is reported by validation as blank
  // and the response then shows the item as empty text.
  const Text modality = episode.Item(kModalityField);
  const GroupList* groups = steps_.modality.GroupsFor(modality);
  if (!groups) {
    if (TraceSink* trace = TraceOf(episode)) NoteLookupMiss(*trace, modality);
    return;
  }
  TriggerMatch match =
      steps_.modality.SelectFrom(*groups, episode, /*dgvp_mode=*/false, modality);
  if (!match) return;
  const std::string& hrg = match.entry->hrg;
  if (hrg.empty() || hrg[0] != 'U') {
    if (episode.success) episode.SetItem(item::HRG, hrg);
  } else if (match.entry->error_code == kRenalErrorCode) {
    episode.SetSuccess(false);
    episode.AddError(ErrorRecord::Make(kModalityField, modality, kMsgUZ14, kSectionEpisode));
  }
  // Other chapter U entries leave the episode as validation left it.
}

}  // namespace tessel
