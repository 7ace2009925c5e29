#include "record/message_table.h"

namespace tessel {

namespace {

const char* const kMessages[kMessageCount] = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
    ("UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent "
     "total body surface area(TBSA) code"),
};

const char* const kSections[2] = {"episode", "spell"};

}  // namespace

const char* MessageText(int32_t number) {
  if (number < 0 || number >= kMessageCount) return "";
  return kMessages[number];
}

const char* SectionName(int32_t section) {
  if (section < 0 || section > 1) return "";
  return kSections[section];
}

}  // namespace tessel
