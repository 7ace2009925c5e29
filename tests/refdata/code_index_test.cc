// The code index answers exactly what each trigger table's own map answers: loaded tables are
// searched through it, tables changed by hand in their maps, and the two must never differ.
#include "refdata/code_index.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refdata/reference_data.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::LoadTables;
using testing::TableRows;

// What the store answers for `code` in each trigger table: the HRG and error code of each
// entry, group by group, or "none".
std::vector<std::string> AnswersFor(const ReferenceData& data, const std::string& code,
                                    const std::vector<std::string>& fields) {
  std::vector<std::string> answers;
  for (const std::string& field : fields) {
    const GroupList* groups = data.FindTriggerGroups("T", field, code);
    std::string text = groups ? "" : "none";
    if (groups) {
      for (const TriggerGroup& group : *groups) {
        for (const TriggerEntry& entry : group.entries) text += entry.hrg + "/" + entry.error_code + ";";
        text += "|";
      }
    }
    answers.push_back(text);
  }
  return answers;
}

// Codes that only differ in case, padding or length; a code filed in many tables (past what a
// slot holds inline and past what is scanned rather than halved); codes longer than a slot
// holds inline; a code in the code lists but with no trigger.
TableRows TrickyRows(std::vector<std::string>* fields) {
  TableRows rows;
  rows.rules = {testing::kTrueRuleRow, "NEVER,True,Default,1,1,0,Default",
                "NEVER,DGVPInList,Procedure,1,1,0,Default"};
  for (int i = 0; i < 40; ++i) {
    const std::string field = "F" + std::to_string(i);
    fields->push_back(field);
    rows.triggers.push_back("T," + field + ",1,TRUE,H" + std::to_string(i) + ",n,TRUE,");
    if (i % 3 == 0) rows.triggers.push_back("T," + field + ",A01,TRUE,A" + std::to_string(i) + ",n,TRUE,E");
  }
  fields->push_back("Missing");
  rows.triggers.insert(rows.triggers.end(),
                       {"T,F0,A01 ,TRUE,P1,n,TRUE,", "T,F0,a01,TRUE,P2,n,TRUE,",
                        "T,F0,A0,TRUE,P3,n,NEVER,", "T,F0,A0,TRUE,P4,n,NEVER,",
                        "T,F0,A0,NEVER,P5,n,TRUE,X", "T,F0,ABCDEFGHIJ,TRUE,P6,n,TRUE,",
                        "T,F0,ABCDEFGHIK,TRUE,P7,n,TRUE,E7", "T,F0,,TRUE,P8,n,TRUE,"});
  rows.lists = {"L,Z99,1"};
  return rows;
}

const std::vector<std::string> kCodes = {"1",    "A01", "a01",        "A01 ",       "A0",
                                         "A011", "",    "ABCDEFGHIJ", "ABCDEFGHIK", "ABCDEFGHI",
                                         "2",    " 1",  "Z99"};

TEST(CodeIndexTest, LoadedTriggersAnswerAsTheirOwnMaps) {
  std::vector<std::string> fields;
  const TableRows rows = TrickyRows(&fields);
  ReferenceData data;
  LoadTables(rows, &data);
  ASSERT_GT(data.code_index().code_count(), 0u);

  std::vector<std::vector<std::string>> indexed;
  for (const std::string& code : kCodes) indexed.push_back(AnswersFor(data, code, fields));
  // Handing out the trigger tables forgets the index: the same questions now go to the maps.
  data.mutable_triggers();
  EXPECT_EQ(data.code_index().code_count(), 0u);
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    SCOPED_TRACE("code \"" + kCodes[i] + "\"");
    EXPECT_EQ(AnswersFor(data, kCodes[i], fields), indexed[i]);
  }

  // And what the index said, spelled out for some of them.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(indexed[0][i], "H" + std::to_string(i) + "/;|");
  EXPECT_EQ(indexed[0][40], "none");  // no table of that field
  EXPECT_EQ(indexed[1][3], "A3/E;|");
  EXPECT_EQ(indexed[1][1], "none");
  EXPECT_EQ(indexed[2][0], "P2/;|");
  EXPECT_EQ(indexed[2][3], "none");
  EXPECT_EQ(indexed[3][0], "P1/;|");
  // Rows of one code under one group rule in a row share a group; another rule opens one.
  EXPECT_EQ(indexed[4][0], "P3/;P4/;|P5/X;|");
  EXPECT_EQ(indexed[5][0], "none");
  EXPECT_EQ(indexed[6][0], "P8/;|");  // the empty code is a code
  EXPECT_EQ(indexed[7][0], "P6/;|");
  EXPECT_EQ(indexed[8][0], "P7/E7;|");
  EXPECT_EQ(indexed[9][0], "none");  // a prefix of a long code
  EXPECT_EQ(indexed[12][0], "none");  // in a code list, but with no trigger
}

// The trigger groups of a loaded table come back to its map when it is changed by hand, and a
// row added then is found.
TEST(CodeIndexTest, ChangingTriggersByHandKeepsTheLoadedGroups) {
  TableRows rows;
  rows.rules = {testing::kTrueRuleRow};
  rows.triggers = {"T,F,X,TRUE,H1,n,TRUE,", "T,F,X,TRUE,H2,n,TRUE,", "T,F,Y,TRUE,H3,n,TRUE,"};
  ReferenceData data;
  LoadTables(rows, &data);
  const GroupList* loaded = data.FindTriggerGroups("T", "F", "X");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->size(), 1u);
  EXPECT_EQ(loaded->at(0).entries.size(), 2u);

  TriggerCodeTable& table = data.mutable_triggers()["T"]["F"];
  AppendTriggerRow(table["X"], data.FindRule("TRUE"), TriggerEntry{"H4", "", nullptr});
  const GroupList* changed = data.FindTriggerGroups("T", "F", "X");
  ASSERT_NE(changed, nullptr);
  // The same group rule as the loaded rows: the row joins their group.
  ASSERT_EQ(changed->size(), 1u);
  ASSERT_EQ(changed->at(0).entries.size(), 3u);
  EXPECT_EQ(changed->at(0).entries.at(1).hrg, "H2");
  EXPECT_EQ(changed->at(0).entries.at(2).hrg, "H4");
  EXPECT_EQ(data.FindTriggerGroups("T", "F", "Y")->at(0).entries.at(0).hrg, "H3");
}

// A second load replaces what the first one indexed.
TEST(CodeIndexTest, ReloadingReplacesTheIndex) {
  TableRows first;
  first.rules = {testing::kTrueRuleRow};
  first.triggers = {"T,F,A,TRUE,H1,n,TRUE,"};
  TableRows second;
  second.rules = {testing::kTrueRuleRow};
  second.triggers = {"T,F,B,TRUE,H2,n,TRUE,"};
  ReferenceData data;
  LoadTables(first, &data);
  LoadTables(second, &data);
  EXPECT_EQ(data.FindTriggerGroups("T", "F", "A"), nullptr);
  ASSERT_NE(data.FindTriggerGroups("T", "F", "B"), nullptr);
  EXPECT_EQ(data.FindTriggerGroups("T", "F", "B")->at(0).entries.at(0).hrg, "H2");
}

// The index on its own: collections opened in turn, a code in many of them, one in none.
TEST(CodeIndexTest, FindsEachCodeInItsOwnCollectionsOnly) {
  CodeIndex index;
  for (uint32_t c = 0; c < 30; ++c) {
    EXPECT_EQ(index.BeginCollection(), c);
    if (c % 2 == 0) index.AddGroups("even", 8 * c);
    if (c == 29) index.AddGroups("last", 7);
  }
  index.Seal();
  EXPECT_EQ(index.code_count(), 2u);
  for (uint32_t c = 0; c < 31; ++c) {
    const CodeMembership* even = index.Find(c, "even");
    if (c % 2 == 0 && c < 30) {
      ASSERT_NE(even, nullptr);
      EXPECT_EQ(even->offset, 8 * c);
    } else {
      EXPECT_EQ(even, nullptr);
    }
  }
  EXPECT_EQ(index.Find(29, "last")->offset, 7u);
  EXPECT_EQ(index.Find(28, "last"), nullptr);
  EXPECT_EQ(index.Find(0, "odd"), nullptr);
  index.Clear();
  EXPECT_EQ(index.Find(0, "even"), nullptr);
  // An index with nothing in it finds nothing.
  CodeIndex empty;
  empty.Seal();
  EXPECT_EQ(empty.Find(0, ""), nullptr);
}

}  // namespace
}  // namespace tessel
