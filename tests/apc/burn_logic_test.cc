#include "apc/burn_logic.h"

#include <gtest/gtest.h>

#include "step_store.h"

namespace tessel {
namespace {

using testing::StepStore;

// Burns rules filed for every record, one entry per primary diagnosis list. Entries outside
// chapter U carry the key of the refining lookup in their error code column.
class BurnLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.ListValue("BurnUnspecified", "T300", 1)
        .ListValue("BurnRefined", "T310", 1)
        .ListValue("BurnPlain", "T320", 1)
        .ListValue("BurnOtherU", "T330", 1)
        .ListValue("BurnCodedUZ15", "T340", 1)
        .ListValue("BurnNoHrg", "T350", 1)
        .ListValue("BurnNoHrgRefined", "T360", 1)
        .InListRule("IsUnspecified", "Diagnosis", "BurnUnspecified")
        .InListRule("IsRefined", "Diagnosis", "BurnRefined")
        .InListRule("IsPlain", "Diagnosis", "BurnPlain")
        .InListRule("IsOtherU", "Diagnosis", "BurnOtherU")
        .InListRule("IsCodedUZ15", "Diagnosis", "BurnCodedUZ15")
        .InListRule("IsNoHrg", "Diagnosis", "BurnNoHrg")
        .InListRule("IsNoHrgRefined", "Diagnosis", "BurnNoHrgRefined")
        .Trigger("Core7", "Default", "0", "UZ01Z", "UZ15", "IsUnspecified")
        .Trigger("Core7", "Default", "0", "JB01A", "K1", "IsRefined")
        .Trigger("Core7", "Default", "0", "JB03C", "K2", "IsPlain")
        .Trigger("Core7", "Default", "0", "UZ02Z", "UZ02", "IsOtherU")
        .Trigger("Core7", "Default", "0", "JB04C", "UZ15", "IsCodedUZ15")
        .Trigger("Core7", "Default", "0", "", "K9", "IsNoHrg")
        .Trigger("Core7", "Default", "0", "", "K1", "IsNoHrgRefined")
        .Trigger("Core3", "HRG6", "K1", "JB02B")
        .Trigger("Core3", "HRG6", "UZ02", "JB09Z");
    store_.Bind();
    ASSERT_TRUE(logic_.Prepare(store_.data(), &store_.attributes()));
  }

  StepStore store_;
  BurnLogic logic_;
};

TEST_F(BurnLogicTest, BurnHrgFromTheEntryOrItsRefinement) {
  struct Case {
    const char* diagnosis;
    const char* burn_hrg;  // nullptr: absent
  };
  const Case cases[] = {
      {"T310", "JB02B"},  // refined through the error code column
      {"T320", "JB03C"},  // the refining lookup finds nothing
      {"T330", "UZ02Z"},  // chapter U stands, even with a refining row for its code
      // Outside chapter U "UZ15" is only a refining key: no error, and nothing refines it.
      {"T340", "JB04C"},
      // The loaders file no trigger row without HRG, refining key or not: nothing selected.
      {"T350", nullptr},
      {"T360", nullptr},
      {"A011", nullptr},  // no entry selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagnosis);
    DataRecord record;
    record.List("Diagnosis") = {c.diagnosis};
    record.SetItem("GateTriggerField", "Procedure");
    record.SetItem("GateTriggerPos", "2");
    EXPECT_TRUE(logic_.Run(record));
    if (c.burn_hrg) {
      EXPECT_EQ(record.ItemText("BurnHRG"), c.burn_hrg);
    } else {
      EXPECT_FALSE(record.HasItem("BurnHRG"));
    }
    EXPECT_TRUE(record.errors.empty());
    EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
    EXPECT_EQ(record.ItemText("GateTriggerPos"), "2");
  }
}

TEST_F(BurnLogicTest, UnspecifiedBurnReportsUZ15) {
  DataRecord record;
  record.List("Diagnosis") = {"T300"};
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(record.ItemText("BurnHRG"), "UZ01Z");
  ASSERT_EQ(record.errors.size(), 1u);
  const ErrorRecord& error = record.errors[0];
  EXPECT_EQ(error.field, "Diagnosis");
  EXPECT_EQ(error.value, "");
  EXPECT_EQ(error.index, "");
  EXPECT_EQ(error.message, kMsgUZ15);
  EXPECT_EQ(error.section, kSectionEpisode);
}

TEST(BurnLogicPrepare, NeedsTheDefaultGroupsAndTheRefiningTable) {
  StepStore no_default_code;
  no_default_code.Trigger("Core7", "Default", "1", "JB01A").EmptyTable("Core3", "HRG6");
  no_default_code.Bind();
  StepStore no_refining;
  no_refining.Trigger("Core7", "Default", "0", "JB01A").EmptyTable("Core3", "ICD");
  no_refining.Bind();
  StepStore complete;
  complete.Trigger("Core7", "Default", "0", "JB01A").EmptyTable("Core3", "HRG6");
  complete.Bind();

  BurnLogic logic;
  EXPECT_FALSE(logic.Prepare(no_default_code.data(), &no_default_code.attributes()));
  EXPECT_FALSE(logic.Prepare(no_refining.data(), &no_refining.attributes()));
  EXPECT_FALSE(logic.IsPrepared());
  DataRecord record;
  EXPECT_FALSE(logic.Run(record));
  EXPECT_FALSE(record.HasItem("BurnHRG"));
  EXPECT_TRUE(logic.Prepare(complete.data(), &complete.attributes()));
  EXPECT_TRUE(logic.Run(record));
  EXPECT_EQ(record.ItemText("BurnHRG"), "JB01A");
}

}  // namespace
}  // namespace tessel
