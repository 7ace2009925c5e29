#include "refdata/reference_data.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_fixture.h"
#include "support/test_paths.h"
#include "tablefile/table_encoder.h"
#include "tablefile/table_files.h"
#include "tablefile/table_key.h"

namespace tessel {
namespace {

using testing::LoadTables;
using testing::TableFolder;
using testing::TableRows;

const RuleClause& OnlyClause(const ReferenceData& data, const char* rule) {
  const Rule* found = data.FindRule(rule);
  static const RuleClause kNone;
  EXPECT_NE(found, nullptr) << rule;
  if (!found) return kNone;
  EXPECT_EQ(found->clauses.size(), 1u) << rule;
  return found->clauses.empty() ? kNone : found->clauses[0];
}

TEST(ReferenceDataTest, LoadsTheSixTablesAndFindsByName) {
  TableRows rows;
  rows.validation_lists = {"SEX,1", "SEX,2", "SEX,1"};
  rows.lists = {"Approach,Y761,1", "Approach,Y762,", "Site,Z942,2"};
  rows.rules = {testing::kTrueRuleRow, "SiteRule,DataItemInList,Procedure,1,99,0,Site"};
  rows.triggers = {"Core1,OPCS,W371,SiteRule,HN12A,notes,TRUE,"};
  rows.combinations = {"W371,TRUE,W372"};
  rows.codes = {"HRG6,x,UZ01Z,Invalid data"};
  ReferenceData data;
  TableFolder folder(rows);
  std::string error = "not loaded";
  EXPECT_TRUE(data.Load(folder.path(), &error));
  EXPECT_EQ(error, "");

  const ValidationList* sex = data.FindValidationList("SEX");
  ASSERT_NE(sex, nullptr);
  EXPECT_EQ(sex->size(), 2u);
  EXPECT_TRUE(sex->count("2"));

  const CodeList* approach = data.FindCodeList("Approach");
  ASSERT_NE(approach, nullptr);
  EXPECT_EQ(*FindListValue(approach, "Y761"), 1);
  EXPECT_EQ(*FindListValue(approach, "Y762"), -1);
  EXPECT_EQ(FindListValue(approach, "Z942"), nullptr);

  const RuleClause& site_rule = OnlyClause(data, "SiteRule");
  EXPECT_EQ(site_rule.type, RuleType::kDataItemInList);
  EXPECT_EQ(site_rule.data_item, "Procedure");
  EXPECT_EQ(site_rule.list, data.FindCodeList("Site"));
  EXPECT_EQ(site_rule.to, 99);

  const GroupList* groups = data.FindTriggerGroups("Core1", "OPCS", "W371");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].rule, data.FindRule("TRUE"));
  ASSERT_EQ((*groups)[0].entries.size(), 1u);
  EXPECT_EQ((*groups)[0].entries[0].hrg, "HN12A");
  EXPECT_EQ((*groups)[0].entries[0].error_code, "");
  EXPECT_EQ((*groups)[0].entries[0].rule, data.FindRule("SiteRule"));
  EXPECT_EQ(data.FindTriggerTable("Core1", "OPCS"), &data.FindTriggerLogic("Core1")->at("OPCS"));

  const std::vector<TriggerEntry>* combinations = data.FindCombinations("W371");
  ASSERT_NE(combinations, nullptr);
  ASSERT_EQ(combinations->size(), 1u);
  EXPECT_EQ((*combinations)[0].hrg, "W372");
  EXPECT_EQ((*combinations)[0].rule, data.FindRule("TRUE"));

  ASSERT_NE(data.FindCodeText("UZ01Z"), nullptr);
  EXPECT_EQ(*data.FindCodeText("UZ01Z"), "Invalid data");

  // Absent keys, at every level, and keys differing only in case.
  EXPECT_EQ(data.FindValidationList("sex"), nullptr);
  EXPECT_EQ(data.FindCodeList("approach"), nullptr);
  EXPECT_EQ(data.FindRule("true"), nullptr);
  EXPECT_EQ(data.FindTriggerLogic("Core2"), nullptr);
  EXPECT_EQ(data.FindTriggerTable("Core1", "ICD"), nullptr);
  EXPECT_EQ(data.FindTriggerGroups("Core1", "OPCS", "W372"), nullptr);
  EXPECT_EQ(data.FindTriggerGroups("Core9", "OPCS", "W371"), nullptr);
  EXPECT_EQ(data.FindCombinations("W372"), nullptr);
  EXPECT_EQ(data.FindCodeText("UZ02Z"), nullptr);
}

TEST(ReferenceDataTest, ListValuesAreSignedDecimalsOrMinusOne) {
  const struct {
    const char* cell;
    int32_t value;
  } cases[] = {
      {"7", 7},    {"+5", 5},          {"-12", -12},       {"0", 0},
      {"", -1},    {"abc", -1},        {" 5", -1},         {"5 ", -1},
      {"1.5", -1}, {"0x10", -1},       {"-", -1},          {"2147483647", 2147483647},
      {"2147483648", -1},              {"-2147483648", -2147483647 - 1},
  };
  TableRows rows;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    rows.lists.push_back("Values,C" + std::to_string(i) + "," + cases[i].cell);
  }
  ReferenceData data;
  LoadTables(rows, &data);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("cell \"") + cases[i].cell + "\"");
    const int32_t* value = FindListValue(data.FindCodeList("Values"), "C" + std::to_string(i));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, cases[i].value);
  }
}

TEST(ReferenceDataTest, ALaterListRowReplacesTheValue) {
  TableRows rows;
  rows.lists = {"L,A,1", "L,B,2", "L,A,3", "M,A,4"};
  ReferenceData data;
  LoadTables(rows, &data);
  EXPECT_EQ(*FindListValue(data.FindCodeList("L"), "A"), 3);
  EXPECT_EQ(*FindListValue(data.FindCodeList("L"), "B"), 2);
  EXPECT_EQ(*FindListValue(data.FindCodeList("M"), "A"), 4);
}

// A row with another field count ends its table quietly; the load still succeeds.
TEST(ReferenceDataTest, ARowOfTheWrongShapeEndsItsTable) {
  TableRows rows;
  rows.validation_lists = {"V,1", "V,2,extra", "V,3"};
  rows.lists = {"L,A,1", "", "L,B,2"};  // a blank line
  rows.rules = {testing::kTrueRuleRow, "Short,True,Default,1,1,0", "Late,True,,,,,"};
  rows.triggers = {"T,F,A,TRUE,H1,n,TRUE,E1,more,fields", "T,F,B,TRUE,H2,n,TRUE",
                   "T,F,C,TRUE,H3,n,TRUE,"};
  rows.combinations = {"A,TRUE,B", "C,TRUE", "D,TRUE,E"};
  rows.codes = {"HRG6,x,UZ01Z,one", "HRG6,x,UZ02Z", "HRG6,x,UZ03Z,three"};
  ReferenceData data;
  LoadTables(rows, &data);
  EXPECT_TRUE(data.FindValidationList("V")->count("1"));
  EXPECT_FALSE(data.FindValidationList("V")->count("3"));
  EXPECT_NE(FindListValue(data.FindCodeList("L"), "A"), nullptr);
  EXPECT_EQ(FindListValue(data.FindCodeList("L"), "B"), nullptr);
  EXPECT_EQ(data.FindRule("Late"), nullptr);
  // Trigger rows may carry more than eight fields, but not fewer.
  ASSERT_NE(data.FindTriggerGroups("T", "F", "A"), nullptr);
  EXPECT_EQ(data.FindTriggerGroups("T", "F", "A")->at(0).entries.at(0).error_code, "E1");
  EXPECT_EQ(data.FindTriggerGroups("T", "F", "C"), nullptr);
  EXPECT_NE(data.FindCombinations("A"), nullptr);
  EXPECT_EQ(data.FindCombinations("D"), nullptr);
  EXPECT_NE(data.FindCodeText("UZ01Z"), nullptr);
  EXPECT_EQ(data.FindCodeText("UZ03Z"), nullptr);
}

TEST(ReferenceDataTest, RuleTypeNamesMatchIgnoringCaseOnly) {
  TableRows rows;
  rows.rules = {
      "R0,DataItemInList,I,1,1,0,Default",   "R1,nesteddataiteminlist,I,1,1,0,Default",
      "R2,DGVPINLIST,I,1,1,0,Default",       "R3,NestedDGVPInList,I,1,1,0,Default",
      "R4,tRUE,I,1,1,0,Default",             "R5,SumListValues,I,1,1,0,Default",
      "R6,SumDistinctValues,I,1,1,0,Default", "R7,RelDataItemInList,I,1,1,0,Default",
      "R8,AllDataItemInList,I,1,1,0,Default", "R9,NextDataItemInList,I,1,1,0,Default",
      // Skipped: unknown, longer, shorter, padded, and without a rule name.
      "U1,Maybe,I,1,1,0,Default",            "U2,Trues,I,1,1,0,Default",
      "U3,Tru,I,1,1,0,Default",              "U4, True,I,1,1,0,Default",
      ",True,I,1,1,0,Default",
  };
  ReferenceData data;
  LoadTables(rows, &data);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "R" + std::to_string(i);
    EXPECT_EQ(static_cast<int>(OnlyClause(data, name.c_str()).type), i) << name;
  }
  for (const char* skipped : {"U1", "U2", "U3", "U4", ""}) {
    EXPECT_EQ(data.FindRule(skipped), nullptr) << skipped;
  }
  EXPECT_EQ(data.mutable_rules().size(), 10u);
}

TEST(ReferenceDataTest, RuleNumbersAndLists) {
  const struct {
    const char* row;
    int32_t from, to;
    int16_t threshold;
    const char* list;  // nullptr: no list
  } cases[] = {
      {"N,True,I,2,3,4,Default", 2, 3, 4, nullptr},
      {"N,True,I,-2,+3,-4,", -2, 3, -4, nullptr},
      {"N,True,I,1,99,0,L", 1, 99, 0, "L"},
      // Thresholds keep the low 16 bits.
      {"N,True,I,1,1,70000,Default", 1, 1, 4464, nullptr},
      {"N,True,I,1,1,65535,Default", 1, 1, -1, nullptr},
      {"N,True,I,1,1,32768,Default", 1, 1, -32768, nullptr},
      // One bad number, wherever it is, gives 1, 1 and 0.
      {"N,True,I,x,5,9,Default", 1, 1, 0, nullptr},
      {"N,True,I,5,9,1a,Default", 1, 1, 0, nullptr},
      {"N,True,I,5, 9,7,Default", 1, 1, 0, nullptr},
      {"N,True,I,5,9,99999999999,Default", 1, 1, 0, nullptr},
      // Empty cells are not read.
      {"N,True,I,,,,Default", 0, 0, 0, nullptr},
      {"N,True,I,3,,,Default", 3, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TableRows rows;
    rows.lists = {"L,A,1"};
    rows.rules = {c.row};
    ReferenceData data;
    LoadTables(rows, &data);
    const RuleClause& clause = OnlyClause(data, "N");
    EXPECT_EQ(clause.from, c.from);
    EXPECT_EQ(clause.to, c.to);
    EXPECT_EQ(clause.threshold, c.threshold);
    EXPECT_EQ(clause.list, c.list ? data.FindCodeList(c.list) : nullptr);
    EXPECT_EQ(clause.data_item, "I");
  }
}

TEST(ReferenceDataTest, RuleDataItemsRenamedForCcListsAndDurationArrays) {
  const struct {
    const char* row;
    const char* data_item;
  } cases[] = {
      {"N,DataItemInList,Diagnosis,1,99,0,Diag_CC", "DiagnosisCC"},
      {"N,DataItemInList,Diagnosis,1,99,0,Major_CC_List", "DiagnosisCC"},
      {"N,DataItemInList,Diagnosis,1,99,0,Diag", "Diagnosis"},
      {"N,DataItemInList,Diagnosis,1,99,0,Diag_cc", "Diagnosis"},
      {"N,DataItemInList,diagnosis,1,99,0,Diag_CC", "diagnosis"},
      {"N,DataItemInList,Procedure,1,99,0,Diag_CC", "Procedure"},
      {"N,SumListValues,EpiDur,1,4,2,Diag", "EpiDurArray"},
      {"N,SumListValues,EpiDur,1,04,2,Diag", "EpiDur"},
      {"N,SumListValues,EpiDur,1,3,2,Diag", "EpiDur"},
      {"N,SumListValues,EpiDurValue,1,4,2,Diag", "EpiDurValue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TableRows rows;
    rows.lists = {"Diag,A,1", "Diag_CC,A,1", "Major_CC_List,A,1", "Diag_cc,A,1"};
    rows.rules = {c.row};
    ReferenceData data;
    LoadTables(rows, &data);
    EXPECT_EQ(OnlyClause(data, "N").data_item, c.data_item);
  }
}

TEST(ReferenceDataTest, RowsOfOneRuleNameFormOneRuleInFileOrder) {
  TableRows rows;
  rows.rules = {"R,True,First,1,1,0,Default", "S,True,Other,1,1,0,Default",
                "R,DataItemInList,Second,1,1,0,Default", "R,unknown,Skipped,1,1,0,Default",
                "R,SumListValues,Third,1,1,0,Default"};
  ReferenceData data;
  LoadTables(rows, &data);
  const Rule* rule = data.FindRule("R");
  ASSERT_NE(rule, nullptr);
  std::vector<std::string> items;
  for (const RuleClause& clause : rule->clauses) items.push_back(clause.data_item);
  EXPECT_EQ(items, (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST(ReferenceDataTest, ConsecutiveTriggerRowsWithOneGroupRuleShareAGroup) {
  TableRows rows;
  rows.rules = {"A,True,,,,,", "B,True,,,,,", "E1,True,,,,,", "E2,True,,,,,"};
  rows.triggers = {
      "L,F,X,E1,H1,,A,",   "L,F,X,E2,H2,,A,err", "L,F,X,E1,H3,,B,",  "L,F,Y,E1,H4,,A,",
      "L,F,X,E2,H5,,A,",   "L,G,X,E1,H6,,A,",
  };
  ReferenceData data;
  LoadTables(rows, &data);
  const GroupList* groups = data.FindTriggerGroups("L", "F", "X");
  ASSERT_NE(groups, nullptr);
  // A, B, A again: a rule that comes back opens a new group, even with a row for another
  // code in between.
  ASSERT_EQ(groups->size(), 3u);
  const Rule* a = data.FindRule("A");
  EXPECT_EQ((*groups)[0].rule, a);
  EXPECT_EQ((*groups)[1].rule, data.FindRule("B"));
  EXPECT_EQ((*groups)[2].rule, a);
  ASSERT_EQ((*groups)[0].entries.size(), 2u);
  EXPECT_EQ((*groups)[0].entries[0].hrg, "H1");
  EXPECT_EQ((*groups)[0].entries[0].rule, data.FindRule("E1"));
  EXPECT_EQ((*groups)[0].entries[1].hrg, "H2");
  EXPECT_EQ((*groups)[0].entries[1].error_code, "err");
  EXPECT_EQ((*groups)[0].entries[1].rule, data.FindRule("E2"));
  EXPECT_EQ((*groups)[1].entries.at(0).hrg, "H3");
  EXPECT_EQ((*groups)[2].entries.at(0).hrg, "H5");
  EXPECT_EQ(data.FindTriggerGroups("L", "F", "Y")->size(), 1u);
  EXPECT_EQ(data.FindTriggerGroups("L", "G", "X")->size(), 1u);
}

TEST(ReferenceDataTest, CombinationTriggerFieldIsReadAsOpcsForCoreAndURad) {
  TableRows rows;
  rows.rules = {testing::kTrueRuleRow};
  rows.triggers = {
      "Core,Combination,A,TRUE,H1,,TRUE,",  "URad,Combination,A,TRUE,H2,,TRUE,",
      "Core1,Combination,A,TRUE,H3,,TRUE,", "core,Combination,A,TRUE,H4,,TRUE,",
      "Core,Combinations,A,TRUE,H5,,TRUE,",
  };
  ReferenceData data;
  LoadTables(rows, &data);
  EXPECT_NE(data.FindTriggerGroups("Core", "OPCS", "A"), nullptr);
  EXPECT_EQ(data.FindTriggerTable("Core", "Combination"), nullptr);
  EXPECT_NE(data.FindTriggerGroups("URad", "OPCS", "A"), nullptr);
  EXPECT_NE(data.FindTriggerGroups("Core1", "Combination", "A"), nullptr);
  EXPECT_NE(data.FindTriggerGroups("core", "Combination", "A"), nullptr);
  EXPECT_NE(data.FindTriggerGroups("Core", "Combinations", "A"), nullptr);
}

TEST(ReferenceDataTest, RowsWithoutOutputAreSkippedBeforeTheirRulesAreChecked) {
  TableRows rows;
  rows.lists = {"L,A,1"};
  rows.rules = {testing::kTrueRuleRow, ",True,I,1,1,0,NoSuchList",
                "U,Unknown,I,1,1,0,NoSuchList"};
  rows.triggers = {"L,F,X,NoSuchRule,,,NoSuchRule,", "L,F,X,TRUE,H1,,TRUE,"};
  rows.combinations = {",NoSuchRule,B", "A,TRUE,B1", "A,TRUE,B2"};
  ReferenceData data;
  LoadTables(rows, &data);
  EXPECT_EQ(data.FindTriggerGroups("L", "F", "X")->at(0).entries.size(), 1u);
  const std::vector<TriggerEntry>* a = data.FindCombinations("A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->size(), 2u);
  EXPECT_EQ((*a)[0].hrg, "B1");
  EXPECT_EQ((*a)[1].hrg, "B2");
  EXPECT_EQ((*a)[1].error_code, "");
  EXPECT_EQ(data.FindCombinations(""), nullptr);
}

// Where each rule clause, trigger entry, combination and code came from: its row as the
// loader counts rows (a header is row 1), skipped rows counted too, so that a trace can name
// the row a maintainer opens.
TEST(ReferenceDataTest, EveryRowKeepsWhereItCameFrom) {
  TableRows rows;
  rows.rules = {testing::kTrueRuleRow, "R,unknown,Skipped,1,1,0,Default",
                "R,DataItemInList,Age,1,1,0,Default", "R,True,Sex,1,1,0,Default"};
  rows.triggers = {"L,F,X,TRUE,,,TRUE,", "L,F,X,R,H1,,TRUE,", "L,F,X,TRUE,H2,,R,"};
  rows.combinations = {",NoSuchRule,B", "A,TRUE,B1", "A,R,B2"};
  rows.codes = {"HRG6,,UZ01Z,first", "HRG6,,AA01A,not UZ", "HRG6,,UZ01Z,second"};
  ReferenceData data;
  LoadTables(rows, &data);

  const Rule* rule = data.FindRule("R");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->name, "R");
  ASSERT_EQ(rule->clauses.size(), 2u);
  EXPECT_EQ(rule->clauses[0].row, 3u);  // the unknown type on row 2 is skipped, not uncounted
  EXPECT_EQ(rule->clauses[1].row, 4u);

  const GroupList* groups = data.FindTriggerGroups("L", "F", "X");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].entries.at(0).row, 3u);  // after the header and a row without HRG
  EXPECT_EQ((*groups)[1].entries.at(0).row, 4u);

  const std::vector<TriggerEntry>* combinations = data.FindCombinations("A");
  ASSERT_NE(combinations, nullptr);
  ASSERT_EQ(combinations->size(), 2u);
  EXPECT_EQ((*combinations)[0].row, 3u);
  EXPECT_EQ((*combinations)[1].row, 4u);

  EXPECT_EQ(data.FindCodeRow("UZ01Z"), 3u);  // the later row, whose text is kept
  EXPECT_EQ(data.FindCodeRow("AA01A"), 0u);
  EXPECT_GT(data.SourceIndexBytes(), 0u);
}

TEST(ReferenceDataTest, OnlyHrgCodesBeginningUzAreKept) {
  TableRows rows;
  rows.codes = {"HRG6,,UZ01Z,first", "HRG6,,UZ01Z,second", "HRG6,,AA01A,not UZ",
                "hrg6,,UZ02Z,lower kind", "HRG5,,UZ03Z,old kind", "HRG6,,XUZ04,UZ inside",
                "HRG6,,UZ,just UZ"};
  ReferenceData data;
  LoadTables(rows, &data);
  ASSERT_NE(data.FindCodeText("UZ01Z"), nullptr);
  EXPECT_EQ(*data.FindCodeText("UZ01Z"), "second");
  EXPECT_NE(data.FindCodeText("UZ"), nullptr);
  EXPECT_EQ(data.mutable_codes().size(), 2u);
}

// A row naming a list or rule that does not exist ends the whole load at once: the table
// being read keeps its earlier rows and the later files are not read.
TEST(ReferenceDataTest, AMissingListOrRuleEndsTheLoad) {
  const struct {
    const char* name;
    TableRows rows;
    const char* error;
  } cases[] = {
      {"rule list",
       {{}, {"L,A,1"},
        {"Before,True,,,,,", "Bad,DataItemInList,I,1,1,0,Missing", "After,True,,,,,"},
        {}, {}, {"HRG6,,UZ01Z,x"}},
       "RuleDefs.csv.enc, row 2: InputRules - Rule list missing from list database"},
      {"trigger entry rule",
       {{}, {}, {"Before,True,,,,,"},
        {"L,F,A,Before,H1,,Before,", "L,F,B,Missing,H2,,Before,", "L,F,C,Before,H3,,Before,"},
        {}, {"HRG6,,UZ01Z,x"}},
       "TriggerAndRulesToHrg.csv.enc, row 3: ImportTriggers  - Rule missing from table"},
      {"trigger group rule",
       {{}, {}, {"Before,True,,,,,"},
        {"L,F,A,Before,H1,,Before,", "L,F,B,Before,H2,,Missing,"},
        {}, {"HRG6,,UZ01Z,x"}},
       "TriggerAndRulesToHrg.csv.enc, row 3: ImportTriggers  - Rule missing from table"},
      {"combination rule",
       {{}, {}, {"Before,True,,,,,"}, {"L,F,A,Before,H1,,Before,"},
        {"A,Before,B", "C,Missing,D", "E,Before,F"}, {"HRG6,,UZ01Z,x"}},
       "Combination.csv.enc, row 3: ImportCombination - Rule missing from table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableFolder folder(c.rows);
    ReferenceData data;
    std::string error;
    EXPECT_FALSE(data.Load(folder.path(), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_NE(data.FindRule("Before"), nullptr);
    EXPECT_EQ(data.FindRule("After"), nullptr);
    EXPECT_EQ(data.FindTriggerGroups("L", "F", "C"), nullptr);
    EXPECT_EQ(data.FindCombinations("E"), nullptr);
    EXPECT_EQ(data.FindCodeText("UZ01Z"), nullptr);
  }
}

// A fault in a reload must not leave the tables it never reached holding the previous load's
// rows: their entries point at rules the reload has already thrown away.
TEST(ReferenceDataTest, AFaultInAReloadEmptiesTheTablesAfterIt) {
  TableRows first;
  first.validation_lists = {"V,1"};
  first.lists = {"L,A,1"};
  first.rules = {"R,True,,,,,"};
  first.triggers = {"T,F,A,R,H1,,R,"};
  first.combinations = {"C,R,D"};
  first.codes = {"HRG6,,UZ01Z,x"};

  TableRows bad_rule = first;
  bad_rule.rules = {"R,DataItemInList,I,1,1,0,Missing"};
  TableRows bad_trigger = first;
  bad_trigger.triggers = {"T,F,A,Missing,H1,,R,"};

  const struct {
    const char* name;
    const TableRows* rows;
  } cases[] = {{"fault in the rules", &bad_rule}, {"fault in the triggers", &bad_trigger}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    LoadTables(first, &data);
    TableFolder folder(*c.rows);
    EXPECT_FALSE(data.Load(folder.path()));
    // The tables read before the fault are the new ones.
    EXPECT_NE(data.FindValidationList("V"), nullptr);
    EXPECT_NE(data.FindCodeList("L"), nullptr);
    // Nothing of the previous load survives after the fault.
    EXPECT_EQ(data.FindTriggerLogic("T"), nullptr);
    EXPECT_EQ(data.FindCombinations("C"), nullptr);
    EXPECT_EQ(data.FindCodeText("UZ01Z"), nullptr);
  }
}

TEST(ReferenceDataTest, FolderWithoutTrailingSeparatorOpensNothing) {
  TableRows rows;
  rows.lists = {"L,A,1"};
  TableFolder folder(rows);
  std::string bare = folder.path();
  bare.pop_back();
  ReferenceData data;
  std::string error;
  EXPECT_FALSE(data.Load(bare, &error));
  EXPECT_EQ(data.FindCodeList("L"), nullptr);
  EXPECT_EQ(error,
            "cannot open " + bare + "ValidationLists.csv.enc; cannot open " + bare +
                "Lists.csv.enc; cannot open " + bare + "RuleDefs.csv.enc; cannot open " + bare +
                "TriggerAndRulesToHrg.csv.enc; cannot open " + bare +
                "Combination.csv.enc; cannot open " + bare + "Code.csv.enc");
}

TEST(ReferenceDataTest, AMissingFileFailsTheLoadButTheOthersStillLoad) {
  TableRows rows;
  rows.validation_lists = {"V,1"};
  rows.lists = {"L,A,1"};
  rows.rules = {testing::kTrueRuleRow};
  rows.codes = {"HRG6,,UZ01Z,x"};
  TableFolder folder(rows);
  folder.Remove("Lists.csv.enc");
  ReferenceData data;
  std::string error;
  EXPECT_FALSE(data.Load(folder.path(), &error));
  EXPECT_EQ(error, "cannot open " + folder.path() + "Lists.csv.enc");
  EXPECT_NE(data.FindValidationList("V"), nullptr);
  EXPECT_EQ(data.FindCodeList("L"), nullptr);
  EXPECT_NE(data.FindRule("TRUE"), nullptr);
  EXPECT_NE(data.FindCodeText("UZ01Z"), nullptr);

  // Once the file is back, a second load succeeds and clears the reason.
  folder.WriteRaw("Lists.csv.enc", EncipherTable("L,A,1\n", TableKey()));
  EXPECT_TRUE(data.Load(folder.path(), &error));
  EXPECT_EQ(error, "");
  EXPECT_NE(data.FindCodeList("L"), nullptr);
}

TEST(ReferenceDataTest, EachLoadReplacesEveryTable) {
  TableRows first;
  first.validation_lists = {"V1,1"};
  first.lists = {"L1,A,1"};
  first.rules = {"R1,True,,,,,"};
  first.triggers = {"T1,F,A,R1,H,,R1,"};
  first.combinations = {"C1,R1,D"};
  first.codes = {"HRG6,,UZ01Z,x"};
  TableRows second;
  second.rules = {"R2,True,,,,,"};
  second.triggers = {"T1,F,A,R2,H,,R2,"};
  ReferenceData data;
  LoadTables(first, &data);
  LoadTables(second, &data);
  EXPECT_EQ(data.FindValidationList("V1"), nullptr);
  EXPECT_EQ(data.FindCodeList("L1"), nullptr);
  EXPECT_EQ(data.FindRule("R1"), nullptr);
  EXPECT_EQ(data.FindCombinations("C1"), nullptr);
  EXPECT_EQ(data.FindCodeText("UZ01Z"), nullptr);
  const GroupList* groups = data.FindTriggerGroups("T1", "F", "A");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ((*groups)[0].rule, data.FindRule("R2"));
}

TEST(ReferenceDataTest, DamagedFilesNeverFailTheLoader) {
  TableRows rows;
  rows.lists = {"L,A,1", "L,B,2"};
  rows.rules = {testing::kTrueRuleRow};
  TableFolder folder(rows);
  std::mt19937 random(7);
  for (const TableFile& table : kTableFiles) {
    const std::string name = table.EncipheredName();
    std::string bytes(3000 + random() % 3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    folder.WriteRaw(name, bytes);
  }
  ReferenceData data;
  data.Load(folder.path());  // whatever the noise makes of it, it must not fail the process

  // A truncated file keeps the rows of its whole blocks.
  TableFolder truncated(rows);
  const std::string lists = EncipherTable("L,A,1\nL,B,2\n", TableKey());  // 16 bytes
  truncated.WriteRaw("Lists.csv.enc", lists.substr(0, 11));
  EXPECT_TRUE(data.Load(truncated.path()));
  EXPECT_NE(FindListValue(data.FindCodeList("L"), "A"), nullptr);

  // Tables enciphered with another key read as noise.
  TableFolder other_key(rows, "Not the key 14");
  data.Load(other_key.path());
  EXPECT_EQ(data.FindRule("TRUE"), nullptr);
}

// Damage is noted file by file in load order, alongside a failure or without one, and leaves
// every table as it would be read without looking for damage.
TEST(ReferenceDataTest, DamageIsNotedInFileOrderAndChangesNoTable) {
  TableRows rows;
  rows.validation_lists = {"SEX,1\r", "SEX,2\r"};
  rows.lists = {"L,A,1", "", "L,B,2"};
  rows.rules = {testing::kTrueRuleRow};
  rows.codes = {"HRG6,,UZ01Z,x"};
  TableFolder folder(rows);
  ReferenceData data;
  std::string error;
  std::vector<std::string> damage;
  EXPECT_TRUE(data.Load(folder.path(), &error, &damage));
  EXPECT_EQ(error, "");
  const std::vector<std::string> seen = {
      "ValidationLists.csv.enc, row 1: a field ends in a carriage return, as Windows line ends "
      "leave it (2 rows in all)",
      "Lists.csv.enc, row 2: reading stopped here but the text goes on (a blank line)",
      "TriggerAndRulesToHrg.csv.enc, row 2: the table is empty",
      "Combination.csv.enc, row 2: the table is empty",
  };
  EXPECT_EQ(damage, seen);
  ASSERT_NE(data.FindValidationList("SEX"), nullptr);
  EXPECT_EQ(data.FindValidationList("SEX")->count("1\r"), 1u);
  EXPECT_NE(FindListValue(data.FindCodeList("L"), "A"), nullptr);
  EXPECT_EQ(FindListValue(data.FindCodeList("L"), "B"), nullptr);

  // A failed load still tells what it saw in the files it read before the failure.
  folder.Remove("Code.csv.enc");
  damage.clear();
  EXPECT_FALSE(data.Load(folder.path(), &error, &damage));
  EXPECT_EQ(error, "cannot open " + folder.path() + "Code.csv.enc");
  EXPECT_EQ(damage, seen);
}

TEST(ReferenceDataTest, TheSampleTablesShowNoDamage) {
  ReferenceData data;
  std::string error;
  std::vector<std::string> damage;
  EXPECT_TRUE(data.Load(testing::SampleDataDir(), &error, &damage)) << error;
  EXPECT_EQ(damage, std::vector<std::string>{});
}

// The sample part files, joined as the build joins them. Every line must be a row its table
// accepts: a blank line or a short row would quietly end the table there.
TEST(ReferenceDataTest, SampleTablesLoadWhole) {
  const char* const kParts[] = {"common", "renal", "apc", "criticalcare", "outpatient"};
  const struct {
    const char* table;
    std::vector<std::string> TableRows::*rows;
    std::size_t fields;
    bool or_more;
  } kTables[] = {
      {"ValidationLists", &TableRows::validation_lists, 2, false},
      {"Lists", &TableRows::lists, 3, false},
      {"RuleDefs", &TableRows::rules, 7, false},
      {"TriggerAndRulesToHrg", &TableRows::triggers, 8, true},
      {"Combination", &TableRows::combinations, 3, false},
      {"Code", &TableRows::codes, 4, false},
  };
  TableRows rows;
  for (const auto& table : kTables) {
    for (const char* part : kParts) {
      const std::string file =
          testing::SourceDir() + "/data/sample/" + part + "/" + table.table + ".csv";
      std::ifstream in(file, std::ios::binary);
      int line_number = 0;
      for (std::string line; std::getline(in, line);) {
        ++line_number;
        SCOPED_TRACE(file + ":" + std::to_string(line_number));
        EXPECT_EQ(line.find('\r'), std::string::npos) << "carriage return";
        std::size_t fields = 1;
        bool quoted = false;
        for (char c : line) {
          if (c == '"') quoted = !quoted;
          if (c == ',' && !quoted) ++fields;
        }
        EXPECT_TRUE(table.or_more ? fields >= table.fields : fields == table.fields)
            << fields << " fields in \"" << line << "\"";
        (rows.*table.rows).push_back(line);
      }
    }
  }
  ReferenceData data;
  LoadTables(rows, &data);
  EXPECT_NE(data.FindCodeList("Approach"), nullptr);
  EXPECT_NE(data.FindCodeList("Site"), nullptr);
  EXPECT_NE(data.FindRule("TRUE"), nullptr);
}

}  // namespace
}  // namespace tessel
