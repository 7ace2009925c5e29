#include "outpatient/nac_processor.h"

#include <string>

#include "record/error_record.h"

namespace tessel {

bool NACProcessor::Prepare(const ReferenceData* data) {
  validator_.reset();
  code_delete_ = CodeDeleteLogic{};
  attributes_ = AttributeLists{};
  combination_ = CombinationLogic{};
  procedure_unbundling_ = ProcedureUnbundlingLogic{};
  spc_unbundling_ = SPCUnbundlingLogic{};
  procedure_hrg_ = Core1ProcedureLogic{};
  outpatient_hrg_ = OutpatientHrgLogic{};
  alt_hrg_ = AltHrgLogic{};
  data_ = nullptr;
  if (!data) return false;

  // A validation list missing from the tables only leaves its field unchecked.
  validator_ = std::make_unique<EpisodeValidator>(data->validation_lists());
  for (const char* field : {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT"}) {
    validator_->AddField(field, field, false);
  }
  validator_->AddField("Procedure", "OPCS", true);

  if (!code_delete_.Prepare(*data)) return false;
  if (!attributes_.Build(*data)) return false;
  if (!combination_.Prepare(*data, attributes_, code_delete_)) return false;
  if (!procedure_unbundling_.Prepare(*data, &attributes_, &code_delete_)) return false;
  if (!spc_unbundling_.Prepare(*data, &attributes_)) return false;
  if (!procedure_hrg_.Prepare(*data, attributes_)) return false;
  if (!outpatient_hrg_.Prepare(*data, &attributes_)) return false;
  if (!alt_hrg_.Prepare(*data, &attributes_)) return false;

  data_ = data;
  SetFieldLists({"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}, {},
                {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"});
  return true;
}

bool NACProcessor::Group(GroupingRequest* request) {
  if (!request) return false;
  if (!validator_) {
    request->spell.AddError(
        ErrorRecord::FreeText("PLUGIN", "NAC Processor has not been initalised"));
    return false;
  }
  // An attendance without an episode has nothing to group and does not succeed.
  request->spell.success = false;
  if (request->episodes.empty()) return true;

  bool ok_so_far = true;
  for (DataRecord& episode : request->episodes) GroupEpisode(episode, &ok_so_far);
  request->spell.success = ok_so_far;
  return true;
}

bool NACProcessor::CheckAttendance(DataRecord& episode) const {
  episode.List("Diagnosis");
  episode.List("DiagnosisCC");
  for (std::string& code : episode.List("Procedure")) {
    // Upper case in the classic locale: ASCII letters only, whatever the host's locale.
    for (char& c : code) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return validator_->Validate(episode);
}

void NACProcessor::GroupEpisode(DataRecord& episode, bool* ok_so_far) const {
  episode.success = false;
  const bool checked = CheckAttendance(episode);
  episode.List("ProcedureOld") = episode.List("Procedure");
  episode.SetItem("EpiDur", "0");

  // The steps run even when the check failed: each looks at the episode's errors itself.
  combination_.Combine(episode);
  const bool unbundled = procedure_unbundling_.Run(episode);
  spc_unbundling_.Run(episode);
  procedure_hrg_.Run(episode);
  outpatient_hrg_.Run(episode);
  alt_hrg_.Run(episode);

  if (!unbundled || !checked) {
    episode.SetItem("HRG", "UZ01Z");
    episode.SetItem("GroupingMethodFlag", "U");
    *ok_so_far = false;
  }
  if (episode.ItemText("HRG") == "UZ01Z") episode.SetItem("ALT_HRG", "");
  if (episode.errors.empty()) {
    episode.success = true;
  } else {
    *ok_so_far = false;
  }
}

}  // namespace tessel
