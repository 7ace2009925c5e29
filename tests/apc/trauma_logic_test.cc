#include "apc/trauma_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::Record;
using testing::StepStore;

// A trauma diagnosis S065 proposes VA01; procedures are ranked by MTPH. W241 refines to VA02,
// W250 (value 0) to VA03; W242 ranks like W241 but has no refining row; W260 refines only when
// the site code Z942 follows it, which the rule can see only through the gate items.
class TraumaLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ListValue("MTPH", "W241", 5)
        .ListValue("MTPH", "W242", 5)
        .ListValue("MTPH", "X999", 3)
        .ListValue("MTPH", "W250", 0)
        .ListValue("MTPH", "W270", -1)
        .ListValue("MTPH", "W260", 7)
        .ListValue("Site", "Z942", 1)
        .NextInListRule("SiteFollows", "Procedure", "Site")
        .Trigger("Core4", "ICD", "S065", "VA01")
        .Trigger("Core4", "OPCS", "W241", "VA02")
        .Trigger("Core4", "OPCS", "W250", "VA03")
        .Trigger("Core4", "OPCS", "W260", "VA04", "", "SiteFollows");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes()));
  }

  DataRecord Episode(StringList diagnoses, StringList procedures) {
    DataRecord record;
    record.List("Diagnosis") = std::move(diagnoses);
    record.List("Procedure") = std::move(procedures);
    return record;
  }

  StepStore store_;
  TraumaLogic logic_;
};

TEST_F(TraumaLogicTest, DominantProcedureRefinesTheDiagnosisHrg) {
  struct Case {
    const char* what;
    StringList procedures;
    const char* hrg;
    const char* dominant;  // nullptr: absent
    const char* gate_field;
    const char* gate_pos;
  };
  const Case cases[] = {
      {"highest value wins", {"X999", "W241"}, "VA02", "W241", "Procedure", "1"},
      {"earliest of equal values wins", {"X999", "W242", "W241"}, "VA01", "W242", "Procedure",
       "1"},
      {"earliest of equal values wins, refining", {"W241", "W242"}, "VA02", "W241", "Procedure",
       "0"},
      {"value 0 still counts", {"A011", "W250"}, "VA03", "W250", "Procedure", "1"},
      {"no procedure in the hierarchy", {"A011", "W270"}, "VA01", nullptr, "Diagnosis", "0"},
      {"no procedures", {}, "VA01", nullptr, "Diagnosis", "0"},
      {"gate items point at the dominant code", {"W260", "Z942"}, "VA04", "W260", "Procedure",
       "0"},
      {"rule fails without the site code", {"W260", "A011"}, "VA01", "W260", "Procedure", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataRecord record = Episode({"S065"}, c.procedures);
    EXPECT_TRUE(logic_.Run(record));
    EXPECT_EQ(record.ItemText("TraumaHRG"), c.hrg);
    if (c.dominant) {
      EXPECT_EQ(record.ItemText("DomTraumaProcedure"), c.dominant);
    } else {
      EXPECT_FALSE(record.HasItem("DomTraumaProcedure"));
    }
    EXPECT_EQ(record.ItemText("GateTriggerField"), c.gate_field);
    EXPECT_EQ(record.ItemText("GateTriggerPos"), c.gate_pos);
    EXPECT_EQ(*record.FindList("Procedure"), c.procedures);
  }
}

TEST_F(TraumaLogicTest, OnlyThePrimaryDiagnosisIsLookedUp) {
  DataRecord record = Episode({"A011", "S065"}, {"W241"});
  logic_.Run(record);
  EXPECT_FALSE(record.HasItem("TraumaHRG"));
  EXPECT_FALSE(record.HasItem("DomTraumaProcedure"));
  // The gate was set for the diagnosis before it was looked up.
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Diagnosis");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");
}

TEST_F(TraumaLogicTest, NoDiagnosesLeaveTheRecordAlone) {
  DataRecord record = Record({{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "3"}});
  record.List("Procedure") = {"W241"};
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(record.items.size(), 2u);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "3");
  ASSERT_NE(record.FindList("Diagnosis"), nullptr);  // created empty
}

TEST(TraumaLogicPrepare, NeedsBothTablesAndTheHierarchy) {
  struct Case {
    const char* what;
    bool icd, opcs, mtph;
  };
  const Case cases[] = {
      {"all present", true, true, true},
      {"no ICD table", false, true, true},
      {"no OPCS table", true, false, true},
      {"no MTPH list", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepStore store;
    if (c.icd) store.EmptyTable("Core4", "ICD");
    if (c.opcs) store.EmptyTable("Core4", "OPCS");
    if (c.mtph) store.EmptyList("MTPH");
    store.Bind();
    TraumaLogic logic;
    const bool all = c.icd && c.opcs && c.mtph;
    EXPECT_EQ(logic.Prepare(store.data(), &store.attributes()), all);
    EXPECT_EQ(logic.IsPrepared(), all);
  }
}

TEST(TraumaLogicPrepare, FailedPreparationForgetsTheEarlierOne) {
  StepStore good;
  good.Trigger("Core4", "ICD", "S065", "VA01").EmptyTable("Core4", "OPCS").EmptyList("MTPH");
  good.Bind();
  StepStore bad;
  bad.Bind();
  TraumaLogic logic;
  ASSERT_TRUE(logic.Prepare(good.data(), &good.attributes()));
  EXPECT_FALSE(logic.Prepare(bad.data(), &bad.attributes()));
  EXPECT_FALSE(logic.IsPrepared());
  DataRecord record;
  record.List("Diagnosis") = {"S065"};
  EXPECT_FALSE(logic.Run(record));
  EXPECT_TRUE(record.items.empty());
}

}  // namespace
}  // namespace tessel
