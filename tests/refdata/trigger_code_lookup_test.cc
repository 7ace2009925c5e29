// A trigger code is found by its exact text, in each trigger table that files it: whatever
// layout the tables take in memory, no code may be folded, trimmed or cut to a prefix, and a
// code filed in many tables is found in each of them.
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

// Codes that only differ in case, padding or length; a code filed in forty tables; codes
// longer than eight characters that share all but their last; a code in the code lists but
// with no trigger.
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

TEST(TriggerCodeLookupTest, FindsEachCodeByItsExactTextInEachTable) {
  std::vector<std::string> fields;
  const TableRows rows = TrickyRows(&fields);
  ReferenceData data;
  LoadTables(rows, &data);
  std::vector<std::vector<std::string>> found;
  for (const std::string& code : kCodes) found.push_back(AnswersFor(data, code, fields));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(found[0][i], "H" + std::to_string(i) + "/;|");
  EXPECT_EQ(found[0][40], "none");  // no table of that field
  EXPECT_EQ(found[1][3], "A3/E;|");
  EXPECT_EQ(found[1][1], "none");
  EXPECT_EQ(found[2][0], "P2/;|");
  EXPECT_EQ(found[2][3], "none");
  EXPECT_EQ(found[3][0], "P1/;|");
  // Rows of one code under one group rule in a row share a group; another rule opens one.
  EXPECT_EQ(found[4][0], "P3/;P4/;|P5/X;|");
  EXPECT_EQ(found[5][0], "none");
  EXPECT_EQ(found[6][0], "P8/;|");  // the empty code is a code
  EXPECT_EQ(found[7][0], "P6/;|");
  EXPECT_EQ(found[8][0], "P7/E7;|");
  EXPECT_EQ(found[9][0], "none");  // a prefix of a long code
  EXPECT_EQ(found[12][0], "none");  // in a code list, but with no trigger
}

}  // namespace
}  // namespace tessel
