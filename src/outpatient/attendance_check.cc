#include "outpatient/attendance_check.h"

#include "record/error_record.h"
#include "record/message_table.h"

namespace tessel {

bool AttendanceCheck(const EpisodeValidator* validator, DataRecord& episode) {
  TracedStep traced(episode, "AttendanceCheck");
  StringList& investigations = episode.List(item::Invest);
  StringList& treatments = episode.List(item::Treat);
  if (investigations.empty() && treatments.empty()) {
    episode.AddError(ErrorRecord::MakeAt("Invest", "", 0, kMsgBlank, kSectionEpisode));
    episode.AddError(ErrorRecord::MakeAt("Treat", "", 0, kMsgBlank, kSectionEpisode));
  }
  if (investigations.empty() && !treatments.empty()) {
    investigations.push_back(kDefaultInvestigation);
  } else if (!investigations.empty() && treatments.empty()) {
    treatments.push_back(kDefaultTreatment);
  }
  if (!validator) return traced.Done(false);
  return traced.Done(validator->Validate(episode));
}

}  // namespace tessel
