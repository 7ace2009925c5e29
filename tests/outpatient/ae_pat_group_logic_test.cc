#include "outpatient/ae_pat_group_logic.h"

#include <string>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "record/error_record.h"
#include "refdata/rule_evaluator.h"

namespace tessel {
namespace {

using testing::MakeRecord;
using testing::TriggerRow;

class AePatGroupLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TableRows rows = testing::EmRows();
    rows.triggers.push_back(TriggerRow("EM", "AEPatGroup", "70", "VB11Z"));
    rows.triggers.push_back(TriggerRow("EM", "AEPatGroup", "80", "UZ01Z"));
    testing::LoadTables(rows, &data_);
    ASSERT_TRUE(attributes_.Build(data_));
    ASSERT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  ReferenceData data_;
  AttributeLists attributes_;
  AePatGroupLogic logic_;
};

TEST_F(AePatGroupLogicTest, ReplacesOnlyAnHrgThePairsGave) {
  struct Case {
    const char* group;  // nullptr: absent
    const char* hrg;    // nullptr: absent
    bool with_error;
    const char* expected;  // "-" for absent
  } cases[] = {
      {"70", "VB03Z", false, "VB11Z"},
      {"80", "VB03Z", false, "VB03Z"},  // a "UZ01Z" entry is ignored
      {"10", "VB03Z", false, "VB03Z"},  // no entry for the group
      {nullptr, "VB03Z", false, "VB03Z"},
      {"70", "", false, ""},  // never supplies a missing HRG
      {"70", nullptr, false, "-"},
      {"70", "VB03Z", true, "VB03Z"},
  };
  for (const Case& c : cases) {
    DataRecord episode;
    if (c.group) episode.SetItem("AEPatGroup", c.group);
    if (c.hrg) episode.SetItem("HRG", c.hrg);
    if (c.with_error) episode.AddError(ErrorRecord::Make("Age", "", kMsgBlank, kSectionEpisode));
    logic_.Run(episode);
    const Text* hrg = episode.FindItem("HRG");
    EXPECT_EQ(hrg ? hrg->str() : std::string("-"), c.expected) << (c.group ? c.group : "absent");
  }
}

TEST(AePatGroupLogicPrepareTest, NeedsItsTableAndTheAttributeLists) {
  testing::TableRows rows = testing::EmRows();
  ReferenceData data;
  testing::LoadTables(rows, &data);
  AePatGroupLogic logic;
  AttributeLists unbuilt;
  EXPECT_FALSE(logic.Prepare(data, &unbuilt));
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(data));
  EXPECT_TRUE(logic.Prepare(data, &attributes));

  rows.triggers.pop_back();  // the "AEPatGroup" binding row
  ReferenceData without;
  testing::LoadTables(rows, &without);
  ASSERT_TRUE(attributes.Build(without));
  EXPECT_FALSE(logic.Prepare(without, &attributes));
  DataRecord episode = MakeRecord({{"AEPatGroup", "70"}, {"HRG", "VB03Z"}});
  logic.Run(episode);
  EXPECT_EQ(episode.ItemText("HRG"), "VB03Z");
}

}  // namespace
}  // namespace tessel
