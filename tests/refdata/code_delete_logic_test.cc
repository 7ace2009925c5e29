#include "refdata/code_delete_logic.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refdata/rule_store_builder.h"

namespace tessel {
namespace {

using testing::ClauseRow;
using testing::RuleStoreBuilder;

// Approach: Y761, Y762. Site: Z942 to Z945. "Main" lists the main codes A01 and B02; "Nest"
// gives the nest values (A01 1, Z942 2, Z943 3, Y761 2); "Sites" lists Z943.
class CodeDeleteLogicTest : public ::testing::Test {
 protected:
  CodeDeleteLogicTest() {
    store_.AddList("Main", {{"A01", 1}, {"B02", 1}});
    store_.AddList("Nest", {{"A01", 1}, {"Z942", 2}, {"Z943", 3}, {"Y761", 2}});
    store_.AddList("Sites", {{"Z943", 1}});
    EXPECT_TRUE(deleter_.Prepare(store_.data()));
  }

  // The marks of one clause as a string of 0/1 per element, first element first.
  std::string Marks(const ClauseRow& clause, const StringList& codes, MarkMode mode,
                    std::size_t trigger = 0) {
    boost::dynamic_bitset<> marks(codes.size());
    deleter_.MarkClauseList(trigger, store_.RuleOf(clause), codes, marks, mode);
    std::string text;
    for (std::size_t i = 0; i < marks.size(); ++i) text += marks[i] ? '1' : '0';
    return text;
  }

  RuleStoreBuilder store_;
  CodeDeleteLogic deleter_;
};

constexpr MarkMode kLenient = MarkMode::kLenient;
constexpr MarkMode kStrict = MarkMode::kStrict;

TEST_F(CodeDeleteLogicTest, PrepareNeedsBothAttributeLists) {
  EXPECT_TRUE(deleter_.IsPrepared());
  EXPECT_TRUE(deleter_.IsAttributeCode("Y762"));
  EXPECT_TRUE(deleter_.IsAttributeCode("Z945"));
  EXPECT_FALSE(deleter_.IsAttributeCode(""));
  EXPECT_FALSE(deleter_.IsAttributeCode("A01"));

  store_.DropList("Approach");
  CodeDeleteLogic unprepared;
  EXPECT_FALSE(unprepared.Prepare(store_.data()));
  EXPECT_FALSE(unprepared.IsPrepared());
  EXPECT_FALSE(unprepared.IsAttributeCode("Z942"));
}

TEST_F(CodeDeleteLogicTest, DeletionBlanksTriggerAndItsQualifiers) {
  store_.AddRule("Yes", {store_.Clause("True", "Default", "")});
  store_.AddTrigger("Logic", "OPCS", "A01", "Yes", "Yes", "AA01A");
  const TriggerMatch match = store_.FirstEntry("Logic", "OPCS", "A01");
  ASSERT_TRUE(match);

  StringList codes = {"A01", "Z942", "", "Y761", "B02"};
  deleter_.DeleteAfterTriggerMatch(0, match, codes);
  EXPECT_EQ(codes, (StringList{"", "", "", "", "B02"}));

  // A trigger later in the list leaves the codes before it alone.
  StringList later = {"B02", "A01", "Z943", "B02", "Z942"};
  deleter_.DeleteAfterTriggerMatch(1, match, later);
  EXPECT_EQ(later, (StringList{"B02", "", "", "B02", "Z942"}));

  // A trigger position outside the list blanks nothing and reads nothing outside it.
  StringList outside = {"A01", "Z942"};
  deleter_.DeleteAfterTriggerMatch(7, match, outside);
  EXPECT_EQ(outside, (StringList{"A01", "Z942"}));

  CodeDeleteLogic unprepared;
  StringList untouched = {"A01", "Z942"};
  unprepared.DeleteAfterTriggerMatch(0, match, untouched);
  EXPECT_EQ(untouched, (StringList{"A01", "Z942"}));
}

TEST_F(CodeDeleteLogicTest, DeletionAlsoBlanksWhatTheSelectingRulesUsed) {
  // The group rule relies on a main code and its site; the entry rule on the code after the
  // trigger.
  store_.AddRule("Group", {store_.Clause("DataItemInList", "Procedure", "Main", 2)});
  store_.AddRule("Entry", {store_.Clause("NextDataItemInList", "Procedure", "")});
  store_.AddTrigger("Logic", "OPCS", "A01", "Group", "Entry", "AA01A");
  const TriggerMatch match = store_.FirstEntry("Logic", "OPCS", "A01");
  ASSERT_TRUE(match);

  StringList codes = {"C03", "X", "D04", "B02", "Z942", "E05"};
  deleter_.DeleteAfterTriggerMatch(0, match, codes);
  EXPECT_EQ(codes, (StringList{"", "", "D04", "", "", "E05"}));

  // An empty match uses only the trigger code.
  StringList alone = {"C03", "B02"};
  deleter_.DeleteAfterTriggerMatch(0, TriggerMatch{}, alone);
  EXPECT_EQ(alone, (StringList{"", "B02"}));
}

TEST_F(CodeDeleteLogicTest, DataItemInListMarking) {
  struct Case {
    const char* name;
    StringList codes;
    int32_t from;
    int32_t to;
    MarkMode mode;
    const char* expected;
  };
  const Case cases[] = {
      {"listed code takes its sites, a later listed code is left",
       {"X", "A01", "Z942", "Z943", "C03", "B02"}, 1, 99, kLenient, "011100"},
      {"a blank ends the qualifiers", {"A01", "", "Z942"}, 1, 99, kLenient, "100"},
      {"qualifiers run past 'to'", {"A01", "Z942", "Y761"}, 1, 1, kLenient, "111"},
      {"positions 2 to 2", {"A01", "B02", "Z942", "A01"}, 2, 2, kLenient, "0110"},
      {"strict marks every listed code and no follower", {"A01", "Z942", "B02", "C03"}, 1, 99,
       kStrict, "1010"},
      {"strict within positions", {"A01", "B02", "A01"}, 2, 3, kStrict, "011"},
      {"to before from", {"A01", "B02"}, 2, 1, kLenient, "00"},
      {"from below 1", {"A01", "Z942"}, -3, 1, kLenient, "11"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Marks(store_.Clause("DataItemInList", "Procedure", "Main", c.from, c.to),
                    c.codes, c.mode),
              c.expected)
        << c.name;
  }
  // A listed attribute code is marked alone: the codes after it are not its qualifiers.
  EXPECT_EQ(Marks(store_.Clause("DataItemInList", "Procedure", "Sites"),
                  {"Z943", "Z942", "Y761"}, kLenient),
            "100");
}

TEST_F(CodeDeleteLogicTest, OnlyClausesOnProcedureMark) {
  StringList codes = {"A01", "Z942"};
  EXPECT_EQ(Marks(store_.Clause("DataItemInList", "Diagnosis", "Main"), codes, kLenient),
            "00");
  EXPECT_EQ(Marks(store_.Clause("AllDataItemInList", "Procedure", "Main"), codes,
                  kLenient),
            "00");
  EXPECT_EQ(Marks(store_.Clause("SumListValues", "Procedure", "Main"), codes, kLenient),
            "00");
  boost::dynamic_bitset<> marks(codes.size());
  deleter_.MarkClauseList(0, nullptr, codes, marks, kLenient);
  EXPECT_TRUE(marks.none());
}

TEST_F(CodeDeleteLogicTest, NestedMarking) {
  struct Case {
    const char* name;
    StringList codes;
    int16_t threshold;
    MarkMode mode;
    const char* expected;
  };
  const Case cases[] = {
      {"lenient takes the start and every attribute code", {"X", "A01", "Z942", "Z945", "Z943"}, 3,
       kLenient, "01111"},
      // An unrelated code throws the nest's marks away and may start a nest itself.
      {"unrelated code drops the marks", {"A01", "Z942", "X"}, 3, kLenient, "000"},
      {"a later nest is kept", {"A01", "Z942", "A01", "Y761"}, 3, kLenient, "0011"},
      // The phase stays at 2 after the start, so strict marking takes list value 2 only.
      {"strict takes value 2 only", {"A01", "Z942", "Z943", "Y761"}, 3, kStrict, "1101"},
      {"strict passes over unlisted attribute codes", {"A01", "Z945", "Z942"}, 3, kStrict, "101"},
      {"threshold 1 ends at the start", {"A01", "Z942"}, 1, kLenient, "10"},
      {"threshold 0 ends at the first position", {"A01", "A01"}, 0, kLenient, "10"},
      {"no start", {"Z942", "Z943"}, 3, kLenient, "00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Marks(store_.Clause("NestedDataItemInList", "Procedure", "Nest", 1, 99,
                                  c.threshold),
                    c.codes, c.mode),
              c.expected)
        << c.name;
  }
}

TEST_F(CodeDeleteLogicTest, NestedMarkingAddsToEarlierMarks) {
  const Rule* rule =
      store_.AddRule("MainThenNest", {store_.Clause("DataItemInList", "Procedure", "Main", 3, 3),
                                      store_.Clause("NestedDataItemInList", "Procedure", "Nest",
                                                    1, 99, 3)});
  StringList codes = {"A01", "Z942", "B02"};
  boost::dynamic_bitset<> marks(codes.size());
  deleter_.MarkClauseList(0, rule, codes, marks, kStrict);
  // The nest's own marks are dropped at B02, but B02's mark from the first clause stays.
  EXPECT_FALSE(marks[0]);
  EXPECT_FALSE(marks[1]);
  EXPECT_TRUE(marks[2]);
}

TEST_F(CodeDeleteLogicTest, RelAndNextMarkAfterTheTrigger) {
  struct Case {
    const char* name;
    const char* type;
    StringList codes;
    std::size_t trigger;
    MarkMode mode;
    const char* expected;
  };
  const Case cases[] = {
      {"rel lenient takes the first attribute code", "RelDataItemInList",
       {"A01", "Z942", "Z943"}, 0, kLenient, "010"},
      {"rel strict takes the first listed attribute code", "RelDataItemInList",
       {"A01", "Z942", "Z943"}, 0, kStrict, "001"},
      {"rel stops at a blank", "RelDataItemInList", {"A01", "", "Z943"}, 0, kLenient,
       "000"},
      {"rel stops at a main code", "RelDataItemInList", {"A01", "B02", "Z943"}, 0,
       kStrict, "000"},
      {"rel from a later trigger", "RelDataItemInList", {"Z943", "A01", "Z943"}, 1,
       kStrict, "001"},
      {"rel trigger outside the list", "RelDataItemInList", {"A01", "Z943"}, 9, kLenient,
       "00"},
      {"next lenient takes any code", "NextDataItemInList", {"A01", "B02"}, 0, kLenient,
       "01"},
      {"next strict needs a listed code", "NextDataItemInList", {"A01", "Z942"}, 0,
       kStrict, "00"},
      {"next strict listed", "NextDataItemInList", {"A01", "Z943"}, 0, kStrict, "01"},
      {"next after the last code", "NextDataItemInList", {"A01", "Z943"}, 1, kLenient,
       "00"},
      {"next trigger at the largest position", "NextDataItemInList", {"A01"},
       static_cast<std::size_t>(-1), kLenient, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Marks(store_.Clause(c.type, "Procedure", "Sites"), c.codes, c.mode, c.trigger),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace tessel
