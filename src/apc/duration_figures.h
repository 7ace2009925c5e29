// The day counts of an admitted patient care episode: the stay less critical care,
// rehabilitation and SPC days ("EpiDur"), the four-part "EpiDurArray" that rules read, and the
// "ReportingEpiDur" a day case reports. Day counts read as atoi does; sums are 64-bit.
#ifndef TESSEL_APC_DURATION_FIGURES_H_
#define TESSEL_APC_DURATION_FIGURES_H_

#include "record/data_record.h"

namespace tessel {

// Replaces "EpiDur" by the adjusted duration (never negative), appends the adjusted
// "EpiDur", "CRITICALCAREDAYS", "REHABILITATIONDAYS" and "SPCDAYS" (or "0") to "EpiDurArray",
// and sets "ReportingEpiDur". Absent day counts read as empty text and count as 0.
void ComputeDurationFigures(DataRecord& episode);

}  // namespace tessel

#endif  // TESSEL_APC_DURATION_FIGURES_H_
