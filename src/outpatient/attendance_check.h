// The input check of an emergency attendance: it completes a missing side of the
// investigation-treatment pairing with its default code, reports an attendance that gives
// neither, and runs the method's validator. Stateless.
#ifndef TESSEL_OUTPATIENT_ATTENDANCE_CHECK_H_
#define TESSEL_OUTPATIENT_ATTENDANCE_CHECK_H_

#include "method/episode_validator.h"
#include "record/data_record.h"

namespace tessel {

// The codes given to the missing side when only the other one was recorded.
inline constexpr const char kDefaultInvestigation[] = "24";
inline constexpr const char kDefaultTreatment[] = "99";

// True when the validator passed the episode. False without a validator (the method was never
// prepared), after the completion and blank checks have run.
bool AttendanceCheck(const EpisodeValidator* validator, DataRecord& episode);

}  // namespace tessel

#endif  // TESSEL_OUTPATIENT_ATTENDANCE_CHECK_H_
