#include "criticalcare/pcc_processor.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "criticalcare/care_test_util.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::Items;
using testing::ListText;
using testing::MakeEpisode;
using testing::RecordText;
using testing::TableRows;

// Hierarchy: 05 and 07 share the top value; 52 and 53 are the long-stay codes with 57 and 58
// in their place after 90 days; 99 has value 0 and so never dominates a paediatric day.
// The second stage turns "XB03" into "XB02Z" when a renal procedure was done.
TableRows PccRows() {
  TableRows rows;
  rows.validation_lists = {"PCC_CCUF,01", "DISMETH,1", "DISMETH,4", "DISMETH,9",
                           "ICD,J960",    "OPCS,X401", "OPCS,E851"};
  for (const char* code : {"05", "07", "13", "21", "52", "53", "57", "58", "99", "88"}) {
    rows.validation_lists.push_back(std::string("CCAC,") + code);
  }
  rows.lists = {"Approach,PA1,1", "Site,ZS1,1",    "PCCHier,05,60",   "PCCHier,07,60",
                "PCCHier,13,40",  "PCCHier,21,10", "PCCHier,52,30",   "PCCHier,53,30",
                "PCCHier,57,20",  "PCCHier,58,20", "PCCHier,99,0",    "PCCHier,88,",
                "CC_Renal,X401,1"};
  rows.rules = {testing::kTrueRuleRow, "CC_Renal,DataItemInList,Procedure,1,9,0,CC_Renal"};
  rows.triggers = {
      "PCC1,CCAC,05,TRUE,XB03Z,,TRUE,",      "PCC1,CCAC,07,TRUE,XB05Z,,TRUE,",
      "PCC1,CCAC,13,TRUE,XB05Z,,TRUE,",      "PCC1,CCAC,21,TRUE,UZ01Z,,TRUE,UZ21",
      "PCC1,CCAC,52,TRUE,XB06Z,,TRUE,",      "PCC1,CCAC,53,TRUE,XB06Z,,TRUE,",
      "PCC1,CCAC,57,TRUE,XB07Z,,TRUE,",      "PCC1,CCAC,58,TRUE,XB08Z,,TRUE,",
      "PCC2,HRG6,XB03,CC_Renal,XB02Z,,TRUE,",
  };
  return rows;
}

// A valid day: the date, the stay's discharge date and method, the unit and the codes.
DataRecord Day(const StringList& codes, const char* date = "20180401") {
  return MakeEpisode({{"CCDate", date}, {"DISDATE", "20180601"}, {"DISMETH", "1"},
                      {"PCC_CCUF", "01"}},
                     {{"CCAC", codes}});
}

class PCCProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadTables(PccRows(), &data_);
    ASSERT_TRUE(pcc_.Prepare(&data_));
  }

  // Groups the days as one new spell.
  void GroupSpell(std::vector<DataRecord> days) {
    request_ = std::make_unique<GroupingRequest>();
    request_->episodes.assign(std::make_move_iterator(days.begin()),
                              std::make_move_iterator(days.end()));
    EXPECT_TRUE(pcc_.Group(request_.get()));
  }
  const DataRecord& DayAt(std::size_t i) const { return request_->episodes.at(i); }
  bool SpellSuccess() const { return request_->spell.success; }

  ReferenceData data_;
  PCCProcessor pcc_;
  std::unique_ptr<GroupingRequest> request_;
};

TEST_F(PCCProcessorTest, DescribesItself) {
  EXPECT_STREQ(pcc_.Name(), "PCC");
  EXPECT_STREQ(pcc_.Description(), "Paediatric Critical Care (PCC)");
  EXPECT_EQ(pcc_.MaxEpisodes(), 87);
  EXPECT_TRUE(pcc_.HideSpellOutput());
  ASSERT_TRUE(pcc_.Prepare(&data_));
  EXPECT_EQ(*pcc_.InputEpisodeFields(),
            (FieldList{"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC",
                       "Procedure", "Diagnosis"}));
  EXPECT_EQ(*pcc_.OutputEpisodeFields(), FieldList{"HRG"});
  EXPECT_TRUE(pcc_.OutputSpellFields()->empty());
  EXPECT_TRUE(pcc_.InputSpellFields()->empty());
}

TEST_F(PCCProcessorTest, GroupsADayByItsDominantCode) {
  GroupSpell({Day({"13", "05"})});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "DomCC", "GateTriggerPos", "GateTriggerField"}),
            R"({"Success":true,"Errors":[],"HRG":"XB03Z","DomCC":"05","GateTriggerPos":"1",)"
            R"("GateTriggerField":"Procedure"})");
  EXPECT_TRUE(SpellSuccess());
}

TEST_F(PCCProcessorTest, EarliestOfEqualValuesDominates) {
  GroupSpell({Day({"99", "07", "05"}), Day({"05", "07"})});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "DomCC", "GateTriggerPos"}),
            R"({"Success":true,"Errors":[],"HRG":"XB05Z","DomCC":"07","GateTriggerPos":"1"})");
  EXPECT_EQ(RecordText(DayAt(1), {"HRG", "DomCC", "GateTriggerPos"}),
            R"({"Success":true,"Errors":[],"HRG":"XB03Z","DomCC":"05","GateTriggerPos":"0"})");
}

TEST_F(PCCProcessorTest, NoCodeAboveZeroLeavesTheDayWithoutHrg) {
  // "99" has value 0 and "88" the value of an empty cell (-1).
  GroupSpell({Day({"99"}), Day({"88"})});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "DomCC", "GateTriggerPos"}),
            R"({"Success":true,"Errors":[]})");
  EXPECT_EQ(ListText(*DayAt(1).FindList("CCAC")), R"(["88"])");
  EXPECT_FALSE(DayAt(1).HasItem("HRG"));
}

TEST_F(PCCProcessorTest, SecondStageRefinesTheHrgOnUpperCasedCodes) {
  DataRecord renal = Day({"05"});
  renal.List("Procedure") = {"x401"};
  DataRecord other = Day({"05"});
  other.List("Procedure") = {"E851"};
  GroupSpell({renal, other});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "Procedure"}),
            R"({"Success":true,"Errors":[],"HRG":"XB02Z","Procedure":["X401"]})");
  EXPECT_EQ(RecordText(DayAt(1), {"HRG"}), R"({"Success":true,"Errors":[],"HRG":"XB03Z"})");
  // Both code lists are created when absent.
  EXPECT_EQ(ListText(*DayAt(1).FindList("Diagnosis")), "[]");
}

TEST_F(PCCProcessorTest, UZErrorCodeIsCopiedNotReported) {
  GroupSpell({Day({"21"})});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "HRG_ERROR"}),
            R"({"Success":true,"Errors":[],"HRG":"UZ01Z","HRG_ERROR":"UZ21"})");
}

TEST_F(PCCProcessorTest, Code13StandsOnlyOnTheFirstSevenDaysThatCarryIt) {
  std::vector<DataRecord> days;
  for (int i = 0; i < 3; ++i) days.push_back(Day({"13"}));
  days.push_back(Day({"05"}));  // a day without "13" neither counts nor blanks anything
  for (int i = 0; i < 3; ++i) days.push_back(Day({"13", "13"}));  // counted once a day
  days.push_back(Day({"13"}));  // the seventh
  days.push_back(Day({"13"}));  // the eighth: blanked, and "99" added
  days.push_back(Day({"07", "13"}));
  GroupSpell(days);
  for (int i : {0, 1, 2, 7}) {
    EXPECT_EQ(RecordText(DayAt(i), {"CCAC", "HRG"}),
              R"({"Success":true,"Errors":[],"CCAC":["13"],"HRG":"XB05Z"})")
        << "day " << i + 1;
  }
  EXPECT_EQ(ListText(*DayAt(4).FindList("CCAC")), R"(["13","13"])");
  EXPECT_EQ(RecordText(DayAt(8), {"CCAC", "HRG"}),
            R"({"Success":true,"Errors":[],"CCAC":["","99"]})");
  EXPECT_EQ(RecordText(DayAt(9), {"CCAC", "HRG", "GateTriggerPos"}),
            R"({"Success":true,"Errors":[],"CCAC":["07",""],"HRG":"XB05Z","GateTriggerPos":"0"})");
}

TEST_F(PCCProcessorTest, DayWithoutCodesGetsTheDefaultCode) {
  DataRecord absent = Day({});
  absent.lists.clear();
  GroupSpell({absent, Day({}), Day({"", ""})});
  EXPECT_EQ(ListText(*DayAt(0).FindList("CCAC")), R"(["99"])");
  EXPECT_EQ(ListText(*DayAt(1).FindList("CCAC")), R"(["99"])");
  EXPECT_EQ(ListText(*DayAt(2).FindList("CCAC")), R"(["","","99"])");
}

TEST_F(PCCProcessorTest, DischargeMethod4StandsOnlyOnTheDischargeDay) {
  struct Case {
    const char* method;
    const char* date;
    const char* expected;
  };
  const Case kCases[] = {
      {"4", "20180601", "4"},
      {"4", "20180531", "9"},
      {"1", "20180531", "1"},
      {"4 ", "20180531", "4 "},  // only the exact text counts
  };
  for (const Case& c : kCases) {
    DataRecord day = Day({"05"}, c.date);
    day.SetItem("DISMETH", c.method);
    GroupSpell({day});
    EXPECT_EQ(DayAt(0).ItemText("DISMETH"), c.expected) << c.method << " on " << c.date;
  }
}

TEST_F(PCCProcessorTest, DischargeStepCreatesTheItemsItReads) {
  // Whatever the discharge method, the three items it compares are there afterwards; the day
  // check reports the missing dates but does not create them itself.
  for (const char* method : {"1", "4"}) {
    DataRecord day = MakeEpisode({{"DISMETH", method}, {"PCC_CCUF", "01"}}, {{"CCAC", {"05"}}});
    GroupSpell({day});
    EXPECT_EQ(RecordText(DayAt(0), {"CCDate", "DISDATE", "DISMETH", "HRG"}),
              std::string(R"({"Success":false,"Errors":[)"
                          R"({"Field":"CCDate","Message":"is blank","Value":"","Index":"",)"
                          R"("Section":"episode"},)"
                          R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":"",)"
                          R"("Section":"episode"}],"CCDate":"","DISDATE":"","DISMETH":")") +
                  method + R"(","HRG":"UZ01Z"})")
        << method;
  }
}

TEST_F(PCCProcessorTest, FailedDayCheckStillAppliesTheCodeRules) {
  std::vector<DataRecord> days;
  for (int i = 0; i < 7; ++i) days.push_back(Day({"13"}));
  DataRecord bad = Day({"13", "05"}, "20180230");
  bad.SetItem("DISMETH", "4");
  days.push_back(bad);
  GroupSpell(days);
  EXPECT_EQ(RecordText(DayAt(7), {"CCAC", "DISMETH", "HRG", "DomCC"}),
            R"({"Success":false,"Errors":[{"Field":"CCDate","Message":"is invalid",)"
            R"("Value":"20180230","Index":"","Section":"episode"}],"CCAC":["","05"],)"
            R"("DISMETH":"9","HRG":"UZ01Z"})");
  EXPECT_FALSE(SpellSuccess());
  EXPECT_TRUE(DayAt(6).success);
}

TEST_F(PCCProcessorTest, ReportsDateAndValidatorErrorsInOrder) {
  DataRecord day = MakeEpisode({{"DISDATE", ""}, {"DISMETH", "7"}},
                               {{"CCAC", {"05", "xx"}}, {"Diagnosis", {"j960", "Q999"}}});
  GroupSpell({day});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "Diagnosis"}),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"CCDate","Message":"is blank","Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"PCC_CCUF","Message":"is blank","Value":"","Index":"","Section":"episode"},)"
            R"({"Field":"CCAC","Message":"is invalid","Value":"xx","Index":"1","Section":"episode"},)"
            R"({"Field":"DISMETH","Message":"is invalid","Value":"7","Index":"","Section":"episode"},)"
            R"({"Field":"Diagnosis","Message":"is invalid","Value":"Q999","Index":"1",)"
            R"("Section":"episode"}],"HRG":"UZ01Z","Diagnosis":["J960","Q999"]})");
  EXPECT_FALSE(DayAt(0).HasItem("DomCC"));
}

// Days 1 to 90 of a run on the code are grouped as they are; from day 91 on the long-stay
// code takes its place.
std::vector<DataRecord> Days(const char* code, int count) {
  return std::vector<DataRecord>(count, Day({code}));
}

std::vector<DataRecord> Join(std::vector<std::vector<DataRecord>> parts) {
  std::vector<DataRecord> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(PCCProcessorTest, LongStayOn52RegroupsFromDay91) {
  GroupSpell(Days("52", 92));
  EXPECT_EQ(RecordText(DayAt(89), {"CCAC", "HRG", "DomCC"}),
            R"({"Success":true,"Errors":[],"CCAC":["52"],"HRG":"XB06Z","DomCC":"52"})");
  for (int i : {90, 91}) {
    EXPECT_EQ(RecordText(DayAt(i), {"CCAC", "HRG", "DomCC"}),
              R"({"Success":true,"Errors":[],"CCAC":["57"],"HRG":"XB07Z","DomCC":"57"})")
        << "day " << i + 1;
  }
}

TEST_F(PCCProcessorTest, LongStayOn53HasItsOwnCounter) {
  GroupSpell(Days("53", 91));
  EXPECT_EQ(RecordText(DayAt(89), {"CCAC", "HRG"}),
            R"({"Success":true,"Errors":[],"CCAC":["53"],"HRG":"XB06Z"})");
  EXPECT_EQ(RecordText(DayAt(90), {"CCAC", "HRG", "DomCC"}),
            R"({"Success":true,"Errors":[],"CCAC":["58"],"HRG":"XB08Z","DomCC":"58"})");

  GroupSpell(Join({Days("53", 90), {Day({"53", "52"})}, Days("53", 1)}));
  // Day 91 holds both codes: 53 comes first and dominates, so it counts as the 91st day on 53
  // and breaks the run on 52. Regrouped with 58, the day falls to 52, which ranks above 58.
  EXPECT_EQ(RecordText(DayAt(90), {"CCAC", "HRG", "DomCC"}),
            R"({"Success":true,"Errors":[],"CCAC":["58","52"],"HRG":"XB06Z","DomCC":"52"})");
  // The day was counted before it was regrouped, so the run on 53 goes on.
  EXPECT_EQ(RecordText(DayAt(91), {"CCAC", "HRG"}),
            R"({"Success":true,"Errors":[],"CCAC":["58"],"HRG":"XB08Z"})");
}

TEST_F(PCCProcessorTest, AnotherHrgBreaksTheRun) {
  GroupSpell(Join({Days("52", 50), {Day({"05"})}, Days("52", 91)}));
  EXPECT_EQ(ListText(*DayAt(140).FindList("CCAC")), R"(["52"])");
  EXPECT_EQ(ListText(*DayAt(141).FindList("CCAC")), R"(["57"])");

  // Days on 52 and 53 break each other's runs.
  GroupSpell(Join({Days("53", 90), Days("52", 1), Days("53", 1)}));
  EXPECT_EQ(RecordText(DayAt(91), {"CCAC", "HRG"}),
            R"({"Success":true,"Errors":[],"CCAC":["53"],"HRG":"XB06Z"})");
}

TEST_F(PCCProcessorTest, DaysThatAreNotGroupedNeitherExtendNorBreakTheRun) {
  DataRecord bad_date = Day({"52"}, "2018");
  GroupSpell(Join({Days("52", 60), {bad_date}, Days("99", 1), Days("52", 31)}));
  EXPECT_EQ(ListText(*DayAt(60).FindList("CCAC")), R"(["52"])");
  EXPECT_EQ(ListText(*DayAt(91).FindList("CCAC")), R"(["52"])");  // the 90th day on 52
  EXPECT_EQ(RecordText(DayAt(92), {"CCAC", "HRG"}),
            R"({"Success":true,"Errors":[],"CCAC":["57"],"HRG":"XB07Z"})");
}

TEST(PCCProcessorPrepareTest, MissingTablesSkipTheDayGroupingOnly) {
  struct Missing {
    const char* title;
    void (*remove)(TableRows&);
  };
  const Missing kMissing[] = {
      {"no Approach", [](TableRows& r) { r.lists.erase(r.lists.begin()); }},
      {"no PCCHier",
       [](TableRows& r) { r.lists = {"Approach,PA1,1", "Site,ZS1,1", "CC_Renal,X401,1"}; }},
      {"no PCC1", [](TableRows& r) { r.triggers.erase(r.triggers.begin(), r.triggers.end() - 1); }},
      {"no PCC2", [](TableRows& r) { r.triggers.pop_back(); }},
  };
  for (const Missing& m : kMissing) {
    TableRows rows = PccRows();
    m.remove(rows);
    ReferenceData data;
    testing::LoadTables(rows, &data);
    PCCProcessor pcc;
    EXPECT_FALSE(pcc.Prepare(&data)) << m.title;
    GroupingRequest request;
    request.episodes.push_back(Day({"05"}));
    request.episodes.push_back(Day({"05", "xx"}));
    EXPECT_TRUE(pcc.Group(&request));
    EXPECT_EQ(RecordText(request.episodes[0], {"HRG", "DomCC"}),
              R"({"Success":true,"Errors":[]})")
        << m.title;
    EXPECT_EQ(RecordText(request.episodes[1], {"HRG"}),
              R"({"Success":false,"Errors":[{"Field":"CCAC","Message":"is invalid",)"
              R"("Value":"xx","Index":"1","Section":"episode"}],"HRG":"UZ01Z"})")
        << m.title;
  }
}

}  // namespace
}  // namespace tessel
