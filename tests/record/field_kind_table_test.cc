#include "record/field_kind_table.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Every name the table holds, with its kind. The response writer and the validators both go by
// these kinds, so a name misspelt or filed under the wrong kind changes answers.
const char* const kListNames[] = {
    "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC",  "RenalBBV", "Treat",    "Invest",
    "ACCDays",      "Diagnosis", "DiagnosisCC",  "EpiDurArray", "SSC", "SpellSSC", "BP",
};

const char* const kSingleNames[] = {
    "HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id",
    "Age", "SEX", "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF",
    "TRETSPEF", "FIRSTATT", "AEPatGroup", "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD",
    "NSD", "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date",
    "Calc_CC_Days", "Flag", "PCC_CCUF", "PerWt", "PerWtBand", "GestLen", "Age_days",
    "NCC_CCUF", "CCDate", "DISDATE", "EpiCount", "ADMISORC", "ADMIMETH", "CLASSPAT",
    "CRITICALCAREDAYS", "DISDEST", "DISMETH", "EpiDur", "REHABILITATIONDAYS", "NEOCARE", "PBC",
    "SPCDAYS", "SpellReportFlag", "PDiag", "SDiag", "AgeType", "AdmiType", "AdmiTypeNE",
    "PSSCLASSPAT", "PSSAge", "PROCODET", "ReportingEpiDur", "Trimpoint", "ExcessBeddays",
    "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV", "EpiDurValue",
    "SpellEpiDurValue",
};

TEST(FieldKindTableTest, EveryNameHasItsKind) {
  EXPECT_EQ(std::size(kListNames), 14u);
  EXPECT_EQ(std::size(kSingleNames), 73u);
  for (const char* name : kListNames) EXPECT_EQ(LookupFieldKind(name), FieldKind::kList) << name;
  for (const char* name : kSingleNames) {
    EXPECT_EQ(LookupFieldKind(name), FieldKind::kSingle) << name;
  }
}

TEST(FieldKindTableTest, OtherNamesAreUnknown) {
  // Exact, case-sensitive names only; items the steps write for themselves (gate trigger
  // items, intermediate HRGs) are not described by the table.
  const char* const kUnknown[] = {
      "Renal",   "diagnosis", "DIAGNOSIS", "hrg",           "Sex",            "Age ",
      " Age",    "",          "HRG\n",     "GateTriggerField", "GateTriggerPos", "DiagHRG",
      "ProcHRG", "HRG_ERROR", "Episodes",  "Group",         "UnbundledHRGs",
  };
  for (const char* name : kUnknown) {
    EXPECT_EQ(LookupFieldKind(name), FieldKind::kUnknown) << '"' << name << '"';
  }
  // A name with an embedded NUL is not the name before it.
  EXPECT_EQ(LookupFieldKind(std::string("HRG\0X", 5)), FieldKind::kUnknown);
  EXPECT_EQ(static_cast<int>(FieldKind::kUnknown), 0);
  EXPECT_EQ(static_cast<int>(FieldKind::kSingle), 1);
  EXPECT_EQ(static_cast<int>(FieldKind::kList), 2);
}

}  // namespace
}  // namespace tessel
