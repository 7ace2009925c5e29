#include "outpatient/em_combination_logic.h"

#include <string>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "refdata/rule_evaluator.h"

namespace tessel {
namespace {

using testing::MakeRecord;
using testing::TriggerRow;

TEST(EmCombinationLogicTest, PairKey) {
  EXPECT_EQ(EmCombinationLogic::PairKey("05", "12"), "I 05+T 12");
  EXPECT_EQ(EmCombinationLogic::PairKey("", ""), "I +T ");
}

class EmPairsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TableRows rows = testing::EmRows();
    rows.rules.push_back("CHILD,DataItemInList,Age,,,,Child");
    rows.lists.push_back("Child,8,1");
    rows.triggers.insert(rows.triggers.end(),
                         {TriggerRow("EM", "Combination", "I 01+T 01", "VB11Z"),
                          TriggerRow("EM", "Combination", "I 01+T 12", "VB07Z"),
                          TriggerRow("EM", "Combination", "I 05+T 01", "VB07Z"),
                          TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z"),
                          TriggerRow("EM", "Combination", "I 06+T 05", "VB07Z"),
                          TriggerRow("EM", "Combination", "I 12+T 05", "VB09Z", "", "CHILD")});
    testing::LoadTables(rows, &data_);
    ASSERT_TRUE(attributes_.Build(data_));
    ASSERT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  // "HRG PINV PTRE" after the pairs of `invest` x `treat`; "-" for an absent item.
  std::string Run(StringList invest, StringList treat, const char* hrg = nullptr,
                  const char* age = "40") const {
    DataRecord episode = MakeRecord({{"Age", age}}, {{"Invest", invest}, {"Treat", treat}});
    if (hrg) episode.SetItem("HRG", hrg);
    logic_.Run(episode);
    std::string out;
    for (const char* name : {"HRG", "PINV", "PTRE"}) {
      const std::string* text = episode.FindItem(name);
      out += (out.empty() ? "" : " ") + (text ? "\"" + *text + "\"" : std::string("-"));
    }
    return out;
  }

  ReferenceData data_;
  AttributeLists attributes_;
  EmCombinationLogic logic_;
};

TEST_F(EmPairsTest, LowestSortingHrgWinsWithThePairThatGaveIt) {
  struct Case {
    StringList invest, treat;
    const char* hrg;  // what the request brought, nullptr for nothing
    const char* expected;
  } cases[] = {
      // VB03Z sorts first, though its pair comes last in loop order.
      {{"01", "05"}, {"01", "12"}, nullptr, R"("VB03Z" "05" "12")"},
      {{"05", "01"}, {"12", "01"}, nullptr, R"("VB03Z" "05" "12")"},
      // Equal HRGs: the first pair, investigations outer and treatments inner.
      {{"01", "06"}, {"12", "05"}, nullptr, R"("VB07Z" "01" "12")"},
      {{"06", "01"}, {"05", "12"}, nullptr, R"("VB07Z" "06" "05")"},
      {{"06", "05"}, {"05", "01"}, nullptr, R"("VB07Z" "06" "05")"},
      // No pair is in the table: the HRG is created empty.
      {{"02"}, {"99"}, nullptr, R"("" - -)"},
      // An HRG the request brought stays unless a pair sorts before it.
      {{"01"}, {"01"}, "VB05Z", R"("VB05Z" - -)"},
      {{"01"}, {"12"}, "VB08Z", R"("VB07Z" "01" "12")"},
      // A pair whose rule fails gives nothing.
      {{"12"}, {"05"}, nullptr, R"("" - -)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.invest, c.treat, c.hrg), c.expected) << c.invest[0] << " " << c.treat[0];
  }
  EXPECT_EQ(Run({"12"}, {"05"}, nullptr, "8"), R"("VB09Z" "12" "05")");
}

TEST(EmCombinationLogicPrepareTest, NeedsItsTable) {
  testing::TableRows rows = testing::EmRows();
  rows.triggers = {TriggerRow("EM", "AEPatGroup", "70", "VB11Z")};
  ReferenceData data;
  testing::LoadTables(rows, &data);
  AttributeLists attributes;
  EmCombinationLogic logic;
  EXPECT_FALSE(logic.Prepare(data, &attributes));
  DataRecord episode = MakeRecord({}, {{"Invest", {"01"}}, {"Treat", {"01"}}});
  logic.Run(episode);
  EXPECT_FALSE(episode.HasItem("HRG"));
}

}  // namespace
}  // namespace tessel
