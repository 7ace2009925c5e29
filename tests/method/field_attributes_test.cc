#include "method/field_attributes.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

// The pairs in published order, as a JSON-like object text; "none" when there is no list.
std::string PairsText(const FieldHintList* pairs) {
  if (!pairs) return "none";
  std::string out = "{";
  for (const auto& [attribute, value] : *pairs) {
    if (out.size() > 1) out += ",";
    out += std::string("\"") + attribute + "\":\"" + value + "\"";
  }
  return out + "}";
}

struct Case {
  const char* mode;
  const char* field;
  const char* expected;
};

const Case kCases[] = {
    // A mode's list replaces the default list whole.
    {"NRD", "Age", R"({"required":"true"})"},
    {"EM", "Age", R"({"required":"true"})"},
    {"ACC", "Age", R"({"required":"true","persistOnCopy":"true","default":"25"})"},
    {"APC", "Age", R"({"required":"true","persistOnCopy":"true","default":"25"})"},
    {"APC", "Id", R"({"required":"true","persistOnCopy":"true"})"},
    {"NRD", "Id", R"({"persistOnCopy":"true"})"},
    {"APC", "PROCODET", R"({"required":"true","default":"XXX","persistOnCopy":"true"})"},
    {"NAC", "PROCODET", R"({"default":"XXX","persistOnCopy":"true"})"},
    {"APC", "Diagnosis",
     R"({"required":"true","requiredLimit":"1","uppercase":"true","persistOnCopy":"true",)"
     R"("persistOnCopyLimit":"1"})"},
    {"PCC", "Diagnosis", R"({"uppercase":"true"})"},
    {"NAC", "Diagnosis",
     R"({"uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"})"},
    {"APC", "Procedure", R"({"uppercase":"true"})"},
    // Orders that differ from field to field.
    {"APC", "SEX", R"({"required":"true","persistOnCopy":"true","default":"1"})"},
    {"APC", "DISDATE",
     R"({"required":"true","default":"20180410","persistOnCopy":"true","date":"true"})"},
    {"NCC", "CCDate",
     R"({"required":"true","default":"20180401","incrementOnCopy":"1","date":"true"})"},
    {"NCC", "Age_days", R"({"required":"true","default":"0","incrementOnCopy":"1"})"},
    {"NAC", "FIRSTATT", R"({"required":"true","default":"1"})"},
    {"ACC", "ACC_CCUF", R"({"required":"true","default":"01"})"},
    {"PCC", "PCC_CCUF", R"({"required":"true","default":"04","persistOnCopy":"true"})"},
    {"NCC", "PerWt", R"({"required":"true","default":"3.000","persistOnCopy":"true"})"},
    {"APC", "NEOCARE", R"({"default":"8","persistOnCopy":"true"})"},
    {"ACC", "CC_Discharge_Date", R"({"default":"20180401"})"},
    // Fields that share one list.
    {"ACC", "BCSD", R"({"default":"1"})"},
    {"ACC", "CCL3D", R"({"default":"1"})"},
    {"APC", "SPCDAYS", R"({"default":"0"})"},
    {"NRD", "HBV", R"({"default":"UNK"})"},
    {"NRD", "HIV", R"({"default":"UNK"})"},
    {"NRD", "RenalMod", R"({"required":"true"})"},
    {"NRD", "RenalSite", R"({"required":"true"})"},
    // Not described: no list at all, whatever the mode.
    {"NRD", "RenalAccess", "none"},
    {"NRD", "Renal", "none"},
    {"APC", "age", "none"},
    {"nrd", "Age", R"({"required":"true","persistOnCopy":"true","default":"25"})"},
    {"", "Age", R"({"required":"true","persistOnCopy":"true","default":"25"})"},
};

TEST(FieldAttributesTest, LookupByModeAndField) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.mode) + "/" + c.field);
    EXPECT_EQ(PairsText(LookupFieldAttributes(c.mode, c.field)), c.expected);
  }
}

// The whole default table, pair by pair, as a method without overrides publishes it.
const Case kDefaultTable[] = {
    {"ACC", "Id", R"({"persistOnCopy":"true"})"},
    {"ACC", "PROCODET", R"({"default":"XXX","persistOnCopy":"true"})"},
    {"ACC", "Diagnosis",
     R"({"uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"})"},
    {"ACC", "Procedure", R"({"uppercase":"true"})"},
    {"ACC", "Age", R"({"required":"true","persistOnCopy":"true","default":"25"})"},
    {"ACC", "SEX", R"({"required":"true","persistOnCopy":"true","default":"1"})"},
    {"ACC", "DISDATE",
     R"({"required":"true","default":"20180410","persistOnCopy":"true","date":"true"})"},
    {"ACC", "MAINSPEF", R"({"required":"true","default":"300","persistOnCopy":"true"})"},
    {"ACC", "TRETSPEF", R"({"required":"true","default":"300","persistOnCopy":"true"})"},
    {"ACC", "FIRSTATT", R"({"required":"true","default":"1"})"},
    {"ACC", "ACC_CCUF", R"({"required":"true","default":"01"})"},
    {"ACC", "BCSD", R"({"default":"1"})"},
    {"ACC", "ACSD", R"({"default":"1"})"},
    {"ACC", "BRSD", R"({"default":"1"})"},
    {"ACC", "ARSD", R"({"default":"1"})"},
    {"ACC", "RSD", R"({"default":"1"})"},
    {"ACC", "NSD", R"({"default":"1"})"},
    {"ACC", "DSD", R"({"default":"1"})"},
    {"ACC", "LSD", R"({"default":"1"})"},
    {"ACC", "CCL2D", R"({"default":"1"})"},
    {"ACC", "CCL3D", R"({"default":"1"})"},
    {"ACC", "CC_Start_Date", R"({"default":"20180401"})"},
    {"ACC", "CC_Discharge_Date", R"({"default":"20180401"})"},
    {"ACC", "PCC_CCUF", R"({"required":"true","default":"04","persistOnCopy":"true"})"},
    {"ACC", "PerWt", R"({"required":"true","default":"3.000","persistOnCopy":"true"})"},
    {"ACC", "GestLen", R"({"required":"true","default":"40","persistOnCopy":"true"})"},
    {"ACC", "Age_days", R"({"required":"true","default":"0","incrementOnCopy":"1"})"},
    {"ACC", "NCC_CCUF", R"({"required":"true","default":"13","persistOnCopy":"true"})"},
    {"ACC", "CCDate",
     R"({"required":"true","default":"20180401","incrementOnCopy":"1","date":"true"})"},
    {"ACC", "ADMISORC", R"({"required":"true","default":"19","persistOnCopy":"true"})"},
    {"ACC", "ADMIMETH", R"({"required":"true","default":"11","persistOnCopy":"true"})"},
    {"ACC", "DISMETH", R"({"required":"true","default":"1","persistOnCopy":"true"})"},
    {"ACC", "DISDEST", R"({"required":"true","default":"19","persistOnCopy":"true"})"},
    {"ACC", "CLASSPAT", R"({"required":"true","default":"1","persistOnCopy":"true"})"},
    {"ACC", "NEOCARE", R"({"default":"8","persistOnCopy":"true"})"},
    {"ACC", "EpiDur", R"({"required":"true","default":"0","persistOnCopy":"true"})"},
    {"ACC", "CRITICALCAREDAYS", R"({"default":"0"})"},
    {"ACC", "REHABILITATIONDAYS", R"({"default":"0"})"},
    {"ACC", "SPCDAYS", R"({"default":"0"})"},
    {"ACC", "HBV", R"({"default":"UNK"})"},
    {"ACC", "HCV", R"({"default":"UNK"})"},
    {"ACC", "HIV", R"({"default":"UNK"})"},
    {"ACC", "RenalMod", R"({"required":"true"})"},
    {"ACC", "RenalSite", R"({"required":"true"})"},
};

TEST(FieldAttributesTest, EveryDefaultListInOrder) {
  for (const Case& c : kDefaultTable) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(PairsText(LookupFieldAttributes(c.mode, c.field)), c.expected);
  }
}

TEST(FieldAttributesTest, ListsAreStableAcrossLookups) {
  // The schema writer may keep the pointer while it writes; the tables never change.
  const FieldHintList* first = LookupFieldAttributes("NRD", "Age");
  EXPECT_EQ(first, LookupFieldAttributes("NRD", "Age"));
  EXPECT_NE(first, LookupFieldAttributes("ACC", "Age"));
  EXPECT_EQ(LookupFieldAttributes("ACC", "Age"), LookupFieldAttributes("NAC", "Age"));
}

}  // namespace
}  // namespace tessel
