#include "outpatient/alt_hrg_logic.h"

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "record/error_record.h"
#include "refdata/rule_evaluator.h"

namespace tessel {
namespace {

using testing::ListJson;
using testing::MakeRecord;
using testing::TriggerRow;

class AltHrgLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TableRows rows = testing::NacRows();
    rows.triggers.push_back(TriggerRow("Core6", "MAINSPEF", "100", "WF01A"));
    rows.triggers.push_back(TriggerRow("Core6", "MAINSPEF", "960", "UZ01Z"));
    // An entry that holds only while the original procedures are back in place.
    rows.rules.push_back("HAS_X352,DataItemInList,Procedure,1,99,,Chemo");
    rows.lists.push_back("Chemo,X352,1");
    rows.triggers.push_back(TriggerRow("Core6", "MAINSPEF", "300", "WF01C", "", "HAS_X352"));
    rows.triggers.push_back(TriggerRow("Core6", "MAINSPEF", "300", "WF01D"));
    testing::LoadTables(rows, &data_);
    ASSERT_TRUE(attributes_.Build(data_));
    ASSERT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  ReferenceData data_;
  AttributeLists attributes_;
  AltHrgLogic logic_;
};

TEST_F(AltHrgLogicTest, RestoresTheProceduresBeforeChoosing) {
  DataRecord episode = MakeRecord({{"MAINSPEF", "300"}},
                                  {{"Procedure", {"", "C303"}}, {"ProcedureOld", {"X352", "C303"}}});
  logic_.Run(episode);
  EXPECT_EQ(ListJson(episode, "Procedure"), R"(["X352","C303"])");
  EXPECT_EQ(episode.ItemText("ALT_HRG"), "WF01C");
}

TEST_F(AltHrgLogicTest, EmptyWhenNothingApplies) {
  struct Case {
    const char* specialty;  // nullptr: absent
    bool with_error;
    const char* expected;
  } cases[] = {{"100", false, "WF01A"}, {"100", true, ""}, {"960", false, ""},
               {"502", false, ""},      {nullptr, false, ""}};
  for (const Case& c : cases) {
    DataRecord episode;
    if (c.specialty) episode.SetItem("MAINSPEF", c.specialty);
    if (c.with_error) episode.AddError(ErrorRecord::Make("SEX", "", kMsgBlank, kSectionEpisode));
    logic_.Run(episode);
    ASSERT_TRUE(episode.HasItem("ALT_HRG"));
    EXPECT_EQ(episode.ItemText("ALT_HRG"), c.expected) << (c.specialty ? c.specialty : "absent");
    // Both lists are created even when the episode had neither.
    EXPECT_EQ(ListJson(episode, "Procedure"), "[]");
  }
}

TEST(AltHrgLogicPrepareTest, UnpreparedLeavesTheEpisodeAlone) {
  AltHrgLogic logic;
  DataRecord episode = MakeRecord({{"MAINSPEF", "100"}}, {{"Procedure", {"", "C303"}}});
  logic.Run(episode);
  EXPECT_FALSE(episode.HasItem("ALT_HRG"));
  EXPECT_EQ(ListJson(episode, "Procedure"), R"(["","C303"])");

  ReferenceData data;
  testing::TableRows rows = testing::NacRows();
  rows.triggers.pop_back();  // the "Core6" binding row
  testing::LoadTables(rows, &data);
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(data));
  EXPECT_FALSE(logic.Prepare(data, &attributes));
}

}  // namespace
}  // namespace tessel
