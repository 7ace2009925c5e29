#include "outpatient/em_processor.h"

#include "outpatient/attendance_check.h"

namespace tessel {

bool EMProcessor::Prepare(const ReferenceData* data) {
  validator_.reset();
  attributes_ = AttributeLists{};
  combination_ = EmCombinationLogic{};
  pat_group_ = AePatGroupLogic{};
  if (!data) return false;

  if (!combination_.Prepare(*data, &attributes_)) return false;
  if (!attributes_.Build(*data)) return false;
  if (!pat_group_.Prepare(*data, &attributes_)) return false;
  SetFieldLists({"Age", "AEPatGroup", "Invest", "Treat"}, {}, {"HRG"});

  // A validation list missing from the tables only leaves its field unchecked.
  validator_ = std::make_unique<EpisodeValidator>(data->validation_lists());
  validator_->AddField("Invest", "Invest", true);
  validator_->AddField("Treat", "Treat", true);
  validator_->AddField("Age", "Age", false);
  validator_->AddField("AEPatGroup", "AEPatGroup", true);
  return true;
}

bool EMProcessor::Group(GroupingRequest* request) {
  if (!request) return true;
  if (request->episodes.empty()) {
    request->spell.success = true;
    return true;
  }
  bool ok_so_far = true;
  for (DataRecord& episode : request->episodes) {
    const bool checked = AttendanceCheck(validator_.get(), episode);
    if (checked) {
      combination_.Run(episode);
      pat_group_.Run(episode);
    }
    // An unchecked episode never succeeds, even when it carries no error (an unprepared
    // method has no validator to report one) and the request brought its own HRG.
    if (!checked || episode.ItemText("HRG").empty() || !episode.errors.empty()) {
      episode.SetItem("HRG", "UZ01Z");
      ok_so_far = false;
    } else {
      episode.success = true;
    }
  }
  request->spell.success = ok_so_far;
  return true;
}

}  // namespace tessel
