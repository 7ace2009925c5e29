#include "apc/diagnosis_cc.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

struct CcCase {
  const char* what;
  StringList diagnoses;
  StringList expected;
};

TEST(BuildDiagnosisCC, KeepsSecondariesThatAddToThePrimary) {
  const CcCase cases[] = {
      {"unspecified detail of the primary's category", {"J181", "J189"}, {"J181"}},
      {"other detail of the primary's category", {"J181", "J182"}, {"J181", "J182"}},
      {"secondary identical to the primary", {"J181", "J181"}, {"J181"}},
      {"bare category of the primary", {"J181", "J18"}, {"J181", "J18"}},
      {"other category", {"J181", "K219"}, {"J181", "K219"}},
      {"longer detail differs", {"J181", "J1819"}, {"J181", "J1819"}},
      {"primary is a bare category", {"J18", "J181", "J189"}, {"J18", "J181"}},
      {"primary shorter than a category", {"J1", "J189", "J1"}, {"J1", "J189", "J1"}},
      {"primary kept whatever it is", {"J189"}, {"J189"}},
      {"blank entries count as short codes", {"J181", "", "J189", ""}, {"J181", "", ""}},
      {"blank primary", {"", "J189"}, {"", "J189"}},
      {"several secondaries, in order", {"S220", "S229", "T141", "S221", "S220"},
       {"S220", "T141", "S221"}},
  };
  for (const CcCase& c : cases) {
    SCOPED_TRACE(c.what);
    DataRecord record;
    record.List("Diagnosis") = c.diagnoses;
    BuildDiagnosisCC(record);
    EXPECT_EQ(*record.FindList("DiagnosisCC"), c.expected);
    EXPECT_EQ(*record.FindList("Diagnosis"), c.diagnoses);
  }
}

TEST(BuildDiagnosisCC, AppendsAfterExistingEntries) {
  DataRecord record;
  record.List("Diagnosis") = {"J181", "J189", "K219"};
  record.List("DiagnosisCC") = {"X001"};
  BuildDiagnosisCC(record);
  EXPECT_EQ(*record.FindList("DiagnosisCC"), (StringList{"X001", "J181", "K219"}));
}

TEST(BuildDiagnosisCC, CreatesBothListsEmptyWithoutDiagnoses) {
  DataRecord record;
  BuildDiagnosisCC(record);
  ASSERT_NE(record.FindList("Diagnosis"), nullptr);
  ASSERT_NE(record.FindList("DiagnosisCC"), nullptr);
  EXPECT_TRUE(record.FindList("DiagnosisCC")->empty());
  EXPECT_TRUE(record.items.empty());
}

}  // namespace
}  // namespace tessel
