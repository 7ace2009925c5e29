// The CC diagnosis list: the diagnoses that rules on complication lists look at. Secondary codes
// that only restate the primary diagnosis (same category and same detail, or the unspecified
// ".9" detail of its category) are left out, so they cannot count as a complication of it.
// A plain operation on one record; keeps no state.
#ifndef TESSEL_APC_DIAGNOSIS_CC_H_
#define TESSEL_APC_DIAGNOSIS_CC_H_

#include "record/data_record.h"

namespace tessel {

// Appends the kept entries of `record`'s "Diagnosis" to its "DiagnosisCC"; existing entries of
// "DiagnosisCC" stay. Both lists are created empty when absent.
void BuildDiagnosisCC(DataRecord& record);

}  // namespace tessel

#endif  // TESSEL_APC_DIAGNOSIS_CC_H_
