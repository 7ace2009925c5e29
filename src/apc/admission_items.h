// The derived admission items of the record that carries a spell's outputs: "AgeType"
// (adult or child, from "PSSAge"), "AdmiType" (elective, day case, regular or non-elective)
// and "AdmiTypeNE" (emergency), from "PSSCLASSPAT" and "ADMIMETH". Rules can test them and a
// request can ask for them; keeps no state.
#ifndef TESSEL_APC_ADMISSION_ITEMS_H_
#define TESSEL_APC_ADMISSION_ITEMS_H_

#include "record/data_record.h"

namespace tessel {

// Writes only what its inputs allow: no "AgeType" without a "PSSAge", and neither admission
// type without both "PSSCLASSPAT" and "ADMIMETH".
void DeriveAdmissionItems(DataRecord& record);

}  // namespace tessel

#endif  // TESSEL_APC_ADMISSION_ITEMS_H_
