#include "outpatient/em_combination_logic.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "refdata/rule_evaluator.h"
#include "refdata/trigger_selector.h"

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
      const Text* text = episode.FindItem(name);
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

// The answer as pairs used to be looked up: every investigation with every treatment, in list
// order, a strictly lower HRG replacing the current one. Run must give exactly this.
void RunPairByPairReference(const ReferenceData& data, const AttributeLists& attributes,
                            DataRecord& episode) {
  const TriggerCodeTable* table = data.FindTriggerTable("EM", "Combination");
  const Text& hrg = episode.Item("HRG");
  const StringList& investigations = episode.List("Invest");
  const StringList& treatments = episode.List("Treat");
  for (const Text& investigation : investigations) {
    for (const Text& treatment : treatments) {
      TriggerMatch match =
          SelectTriggerFor(table, EmCombinationLogic::PairKey(investigation, treatment), episode,
                           attributes, false);
      if (!match) continue;
      if (hrg.empty() || match.entry->hrg < hrg) {
        episode.SetItem("HRG", match.entry->hrg);
        episode.SetItem("PINV", investigation);
        episode.SetItem("PTRE", treatment);
      }
    }
  }
}

std::string Outcome(const DataRecord& episode) {
  std::string out;
  for (const char* name : {"HRG", "PINV", "PTRE"}) {
    const Text* text = episode.FindItem(name);
    out += (out.empty() ? "" : " ") + (text ? "\"" + *text + "\"" : std::string("-"));
  }
  return out;
}

struct Attendance {
  StringList invest, treat;
  const char* hrg = nullptr;  // what the request brought
  const char* age = "40";
};

class EmPairOrderTest : public ::testing::Test {
 protected:
  void Load(testing::TableRows rows) {
    testing::LoadTables(rows, &data_);
    ASSERT_TRUE(attributes_.Build(data_));
    ASSERT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  // Run's outcome and the reference's for the same attendance.
  void Compare(const Attendance& a, std::string* got, std::string* expected) const {
    DataRecord episode = MakeRecord({{"Age", a.age}}, {{"Invest", a.invest}, {"Treat", a.treat}});
    if (a.hrg) episode.SetItem("HRG", a.hrg);
    DataRecord reference = episode;
    logic_.Run(episode);
    RunPairByPairReference(data_, attributes_, reference);
    *got = Outcome(episode);
    *expected = Outcome(reference);
  }

  void ExpectAsPairByPair(const std::vector<Attendance>& attendances) const {
    for (const Attendance& a : attendances) {
      std::string got, expected;
      Compare(a, &got, &expected);
      std::string lists;
      for (const Text& code : a.invest) lists += "I[" + code + "]";
      for (const Text& code : a.treat) lists += "T[" + code + "]";
      EXPECT_EQ(got, expected) << lists << " brought " << (a.hrg ? a.hrg : "-");
    }
  }

  ReferenceData data_;
  AttributeLists attributes_;
  EmCombinationLogic logic_;
};

// Ties of equal HRGs, repeated codes, codes that themselves hold "+T " (so one key is the pair
// of two splits), blank codes, a rule that fails, and HRGs the request brought.
testing::TableRows TieBreakingRows() {
  testing::TableRows rows = testing::EmRows();
  rows.rules.push_back("CHILD,DataItemInList,Age,,,,Child");
  rows.lists.push_back("Child,8,1");
  for (const char* code : {"I 01+T 01", "I 01+T 12", "I 05+T 01", "I 06+T 05", "I 12+T 12"}) {
    rows.triggers.push_back(TriggerRow("EM", "Combination", code, "VB07Z"));
  }
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z"));
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I 12+T 05", "VB02Z", "", "CHILD"));
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I a+T b+T c", "VB04Z"));
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I +T ", "VB06Z"));
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I 01+T ", "VB05Z"));
  return rows;
}

TEST_F(EmPairOrderTest, AnswersAsThePairByPairLoop) {
  Load(TieBreakingRows());
  ASSERT_TRUE(logic_.walks_index());
  ExpectAsPairByPair({
      {{"01", "05"}, {"01", "12"}},
      {{"05", "01"}, {"12", "01"}},
      {{"06", "01"}, {"05", "12"}},            // equal HRGs: the first investigation's pair
      {{"01", "06"}, {"05", "12", "01"}},      // equal HRGs: its first treatment in the request
      {{"12", "01", "12"}, {"12", "01", "01"}},
      {{"01", "01", "05"}, {"01", "01", "12", "12"}},  // repeats in both lists
      {{"12"}, {"05"}},                        // the rule fails
      {{"12"}, {"05"}, nullptr, "8"},          // and holds
      {{"12", "05"}, {"05", "12"}, nullptr, "8"},
      {{"a"}, {"b+T c"}},                      // one key, two splits
      {{"a+T b"}, {"c"}},
      {{"a+T b", "a"}, {"b+T c", "c"}},
      {{""}, {""}},
      {{"", "01"}, {"", "01"}},
      {{"01"}, {""}, "VB06Z"},
      {{"01"}, {"01"}, "VB05Z"},               // the brought HRG sorts first and stays
      {{"01"}, {"01"}, "VB07Z"},               // equal: stays, with no pair recorded
      {{"05"}, {"12"}, "VB04Z"},
      {{"02"}, {"99"}},
      {{}, {"01"}},
      {{"01"}, {}},
  });
}

// Long lists take the lookup's other path: many repeats, codes drawn from a small alphabet so
// that most pairs are in the table, and equal HRGs everywhere.
TEST_F(EmPairOrderTest, LongListsAnswerAsThePairByPairLoop) {
  testing::TableRows rows = testing::EmRows();
  const std::vector<std::string> codes = {"01", "02", "05", "06", "12", "24", "99", "a", "b+T c"};
  const char* hrgs[] = {"VB01Z", "VB02Z", "VB03Z"};
  std::size_t n = 0;
  for (const std::string& i : codes) {
    for (const std::string& t : codes) {
      if (++n % 3 == 0) continue;  // leave some pairs out of the table
      rows.triggers.push_back(TriggerRow("EM", "Combination", "I " + i + "+T " + t, hrgs[n % 3]));
    }
  }
  Load(rows);
  ASSERT_TRUE(logic_.walks_index());
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
  std::vector<Attendance> attendances;
  for (int round = 0; round < 60; ++round) {
    Attendance a;
    const std::size_t invest_size = next() % 40, treat_size = next() % 40;
    for (std::size_t k = 0; k < invest_size; ++k) a.invest.push_back(codes[next() % codes.size()]);
    for (std::size_t k = 0; k < treat_size; ++k) a.treat.push_back(codes[next() % codes.size()]);
    if (round % 5 == 0) a.hrg = hrgs[round % 3];
    attendances.push_back(a);
  }
  ExpectAsPairByPair(attendances);
}

// A rule that reads the HRG found so far makes the answer depend on the order pairs are tried
// in: here "I 05+T 12" holds only once "I 01+T 01" has given VB07Z. Such a table keeps the
// pair-by-pair order.
TEST_F(EmPairOrderTest, RuleOnTheHrgFoundSoFarKeepsPairOrder) {
  testing::TableRows rows = testing::EmRows();
  rows.rules.push_back("AFTER_VB07Z,DataItemInList,HRG,,,,Found");
  rows.lists.push_back("Found,VB07Z,1");
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I 01+T 01", "VB07Z"));
  rows.triggers.push_back(TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z", "", "AFTER_VB07Z"));
  Load(rows);
  EXPECT_FALSE(logic_.walks_index());
  ExpectAsPairByPair({{{"01", "05"}, {"01", "12"}}, {{"05", "01"}, {"12", "01"}}});
  std::string first, reference;
  Compare({{"01", "05"}, {"01", "12"}}, &first, &reference);
  EXPECT_EQ(first, R"("VB03Z" "05" "12")");
  Compare({{"05", "01"}, {"12", "01"}}, &first, &reference);
  EXPECT_EQ(first, R"("VB07Z" "01" "01")");
}

}  // namespace
}  // namespace tessel
