// The checks every paediatric and neonatal critical care day passes before it is grouped: the
// day's date and the discharge date must be real dates, and the method's validator must accept
// the day. Errors are added to the episode; nothing is kept between calls.
#ifndef TESSEL_CRITICALCARE_CARE_DAY_CHECK_H_
#define TESSEL_CRITICALCARE_CARE_DAY_CHECK_H_

#include "method/episode_validator.h"
#include "record/data_record.h"

namespace tessel {

// True when "CCDate" and "DISDATE" are valid dates and `validator` accepted the episode. With
// `upper_case_codes`, "Diagnosis" and "Procedure" are upper-cased in place (created empty when
// absent) before validation. A missing validator (method never prepared) fails the day.
bool CheckCareDay(DataRecord& episode, const EpisodeValidator* validator,
                  bool upper_case_codes);

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_CARE_DAY_CHECK_H_
