#include "outpatient/nac_processor.h"

#include <string>

#include "method/field_rows.h"
#include "method/upper_case_codes.h"
#include "record/error_record.h"
#include "refdata/step_binding.h"

namespace tessel {

namespace {

constexpr FieldRow kAttendanceFields[] = {
    {"Age", "Age", false},           {"SEX", "SEX", false},
    {"MAINSPEF", "MAINSPEF", false}, {"TRETSPEF", "TRETSPEF", false},
    {"FIRSTATT", "FIRSTATT", false}, {"Procedure", "OPCS", true},
};

}  // namespace

bool NACProcessor::PrepareSteps(const ReferenceData& data, std::string* error) {
  Steps& s = steps_;
  s.validator = MakeValidator(data.validation_lists(), kAttendanceFields);
  if (!s.code_delete.Prepare(data, error)) return false;
  if (!BuildAttributeLists(data, &s.attributes, error)) return false;
  if (!s.combination.Prepare(data, &s.attributes, &s.code_delete, error)) return false;
  if (!s.procedure_unbundling.Prepare(data, &s.attributes, &s.code_delete, error)) return false;
  if (!s.spc_unbundling.Prepare(data, &s.attributes, error)) return false;
  if (!s.procedure_hrg.Prepare(data, &s.attributes, error)) return false;
  if (!s.outpatient_hrg.Prepare(data, &s.attributes, error)) return false;
  if (!s.alt_hrg.Prepare(data, &s.attributes, error)) return false;
  SetFieldLists({"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}, {},
                {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"});
  return true;
}

bool NACProcessor::Group(GroupingRequest* request) {
  if (!request) return false;
  if (!steps_.validator) {
    request->spell.AddError(
        ErrorRecord::FreeText("PLUGIN", "NAC Processor has not been initalised"));
    return false;
  }
  // An attendance without an episode has nothing to group and does not succeed.
  request->spell.SetSuccess(false);
  if (request->episodes.empty()) return true;

  bool ok_so_far = true;
  for (DataRecord& episode : request->episodes) GroupEpisode(episode, &ok_so_far);
  request->spell.SetSuccess(ok_so_far);
  return true;
}

bool NACProcessor::CheckAttendance(DataRecord& episode) const {
  episode.List(item::Diagnosis);
  episode.List(item::DiagnosisCC);
  UpperCaseCodes(episode.List(item::Procedure));
  return steps_.validator->Validate(episode);
}

void NACProcessor::GroupEpisode(DataRecord& episode, bool* ok_so_far) const {
  TracedStep traced(episode, "GroupEpisode");
  episode.SetSuccess(false);
  const bool checked = CheckAttendance(episode);
  episode.List(item::ProcedureOld) = episode.List(item::Procedure);
  episode.SetItem(item::EpiDur, "0");

  // The steps run even when the check failed: each looks at the episode's errors itself.
  steps_.combination.Run(episode);
  const bool unbundled = steps_.procedure_unbundling.Run(episode);
  steps_.spc_unbundling.Run(episode);
  steps_.procedure_hrg.Run(episode);
  steps_.outpatient_hrg.Run(episode);
  steps_.alt_hrg.Run(episode);

  if (!unbundled || !checked) {
    episode.SetItem(item::HRG, "UZ01Z");
    episode.SetItem(item::GroupingMethodFlag, "U");
    *ok_so_far = false;
  }
  if (episode.ItemText(item::HRG) == "UZ01Z") episode.SetItem(item::ALT_HRG, "");
  if (episode.errors.empty()) {
    episode.SetSuccess(true);
  } else {
    *ok_so_far = false;
  }
}

}  // namespace tessel
