#include "outpatient/spc_unbundling_logic.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "refdata/rule_evaluator.h"

namespace tessel {
namespace {

using testing::ListJson;
using testing::MakeRecord;
using testing::TriggerRow;

class SPCUnbundlingLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TableRows rows = testing::NacRows();
    rows.triggers.push_back(TriggerRow("USPC2", "TRETSPEF", "315", "SD04A"));
    rows.triggers.push_back(TriggerRow("USPC2", "TRETSPEF", "300", "UZ99"));
    testing::LoadTables(rows, &data_);
    ASSERT_TRUE(attributes_.Build(data_));
    ASSERT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  ReferenceData data_;
  AttributeLists attributes_;
  SPCUnbundlingLogic logic_;
};

TEST_F(SPCUnbundlingLogicTest, WritesTheHrgWithThePalliativeCareDays) {
  struct Case {
    const char* days;  // nullptr: absent
    const char* expected;
  } cases[] = {{nullptr, R"(["XD01Z","SD04A*1"])"},
               {"0", R"(["XD01Z","SD04A*1"])"},
               {"", R"(["XD01Z","SD04A*1"])"},
               {"3", R"(["XD01Z","SD04A*3"])"}};
  for (const Case& c : cases) {
    // Appended after what the procedures already gave.
    DataRecord episode = MakeRecord({{"TRETSPEF", "315"}}, {{"UnbundledHRG", {"XD01Z"}}});
    if (c.days) episode.SetItem("SPCDAYS", c.days);
    logic_.Run(episode);
    EXPECT_EQ(ListJson(episode, "UnbundledHRG"), c.expected) << (c.days ? c.days : "absent");
  }
}

TEST_F(SPCUnbundlingLogicTest, NoHrgForUZ99OrAnUnknownSpecialty) {
  for (const char* specialty : {"300", "100"}) {
    DataRecord episode = MakeRecord({{"TRETSPEF", specialty}, {"SPCDAYS", "3"}});
    logic_.Run(episode);
    EXPECT_EQ(ListJson(episode, "UnbundledHRG"), "absent") << specialty;
  }
  DataRecord without_specialty;
  logic_.Run(without_specialty);
  EXPECT_EQ(ListJson(without_specialty, "UnbundledHRG"), "absent");
  ASSERT_TRUE(without_specialty.HasItem("TRETSPEF"));
  EXPECT_EQ(without_specialty.ItemText("TRETSPEF"), "");
}

TEST(SPCUnbundlingLogicPrepareTest, UnpreparedWithoutItsTable) {
  testing::TableRows rows = testing::NacRows();
  rows.triggers.push_back(TriggerRow("USPC1", "TRETSPEF", "315", "SD04A"));
  rows.triggers.erase(std::remove_if(rows.triggers.begin(), rows.triggers.end(),
                                     [](const std::string& row) {
                                       return row.compare(0, 6, "USPC2,") == 0;
                                     }),
                      rows.triggers.end());
  ReferenceData data;
  testing::LoadTables(rows, &data);
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(data));
  SPCUnbundlingLogic logic;
  EXPECT_FALSE(logic.Prepare(data, &attributes));
  DataRecord episode = MakeRecord({{"TRETSPEF", "315"}});
  logic.Run(episode);
  EXPECT_EQ(ListJson(episode, "UnbundledHRG"), "absent");
}

}  // namespace
}  // namespace tessel
