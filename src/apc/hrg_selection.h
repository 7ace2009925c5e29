// The final choice of a record's HRG among the candidates the grouping steps proposed
// ("TraumaHRG", "BurnHRG", "ProcHRG", "ExceptHRG", "DiagHRG"), and the ungroupable mark
// "UZ01Z" / "U". Works on an episode or on the spell record alike; keeps no state.
#ifndef TESSEL_APC_HRG_SELECTION_H_
#define TESSEL_APC_HRG_SELECTION_H_

#include "record/data_record.h"

namespace tessel {

// The HRG of a record that cannot be grouped, and its grouping method flag.
inline constexpr char kUngroupableHRG[] = "UZ01Z";
inline constexpr char kUngroupableFlag[] = "U";

// Sets "HRG" to "UZ01Z" and "GroupingMethodFlag" to "U".
void MarkUngroupable(DataRecord& record);

// True when the record's "HRG" is present and is exactly "UZ01Z".
bool IsUngroupable(const DataRecord& record);

// A record without errors takes the first non-empty candidate, in the order trauma "M",
// burns "B", procedure "P", global exception "G", diagnosis "D", unless a chapter U
// candidate vetoes them all. Whatever happened, an absent or empty "HRG" ends as "UZ01Z"/"U";
// an "HRG" an earlier step wrote directly stays when nothing was assigned.
void SelectHRG(DataRecord& record);

}  // namespace tessel

#endif  // TESSEL_APC_HRG_SELECTION_H_
