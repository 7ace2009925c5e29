#include "criticalcare/acc_processor.h"

#include <string>

#include <gtest/gtest.h>

#include "criticalcare/care_test_util.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::Items;
using testing::MakeEpisode;
using testing::RecordText;
using testing::TableRows;

// Unit "01" groups by the number of support day counts (positions 1 to 8 of "ACCDays") that
// are not zero; "90" and "91" are error rows, and "77" is a valid unit without triggers.
TableRows AccRows() {
  TableRows rows;
  rows.validation_lists = {"ACC_CCUF,01", "ACC_CCUF,77", "ACC_CCUF,90", "ACC_CCUF,91"};
  for (int i = 0; i <= 9; ++i) rows.validation_lists.push_back("ACCDays," + std::to_string(i));
  rows.lists = {"Approach,PA1,1", "Site,ZS1,1"};
  for (int i = 1; i <= 9; ++i) rows.lists.push_back("CC_Days," + std::to_string(i) + ",1");
  rows.rules = {testing::kTrueRuleRow, "CC_Organs2,SumListValues,ACCDays,1,8,2,CC_Days",
                "CC_Organs1,SumListValues,ACCDays,1,8,1,CC_Days"};
  rows.triggers = {
      "ACC1,ACC_CCUF,01,CC_Organs2,XC05Z,two organs,TRUE,",
      "ACC1,ACC_CCUF,01,CC_Organs1,XC06Z,one organ,TRUE,",
      "ACC1,ACC_CCUF,01,TRUE,XC07Z,no organ,TRUE,",
      "ACC1,ACC_CCUF,90,TRUE,UZ01Z,not adult,TRUE,UZ13",
      "ACC1,ACC_CCUF,91,TRUE,UZ01Z,longer code,TRUE,UZ131",
  };
  return rows;
}

class ACCProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadTables(AccRows(), &data_);
    ASSERT_TRUE(acc_.Prepare(&data_));
  }

  // Groups one episode in its own spell and answers as the response would list it.
  std::string GroupOne(const Items& items) {
    GroupingRequest request;
    request.episodes.push_back(MakeEpisode(items));
    EXPECT_TRUE(acc_.Group(&request));
    spell_success_ = request.spell.success;
    episode_ = request.episodes[0];
    return RecordText(episode_, {"HRG", "Calc_CC_Days", "Flag"});
  }

  ReferenceData data_;
  ACCProcessor acc_;
  DataRecord episode_;
  bool spell_success_ = false;
};

TEST_F(ACCProcessorTest, DescribesItself) {
  EXPECT_STREQ(acc_.Name(), "ACC");
  EXPECT_STREQ(acc_.Description(), "Adult Critical Care (ACC)");
  EXPECT_EQ(acc_.MaxEpisodes(), 1);
  EXPECT_TRUE(acc_.HideSpellOutput());
  ASSERT_TRUE(acc_.Prepare(&data_));  // a second preparation lists every name once
  const FieldList input = {"ACC_CCUF", "BCSD",  "ACSD",  "BRSD",          "ARSD",
                           "RSD",      "NSD",   "DSD",   "LSD",           "CCL2D",
                           "CCL3D",    "CC_Start_Date",  "CC_Discharge_Date"};
  EXPECT_EQ(*acc_.InputEpisodeFields(), input);
  EXPECT_EQ(*acc_.OutputEpisodeFields(), (FieldList{"HRG", "Calc_CC_Days", "Flag"}));
  EXPECT_TRUE(acc_.InputSpellFields()->empty());
  EXPECT_TRUE(acc_.OutputSpellFields()->empty());
}

TEST_F(ACCProcessorTest, SpellWithoutEpisodesSucceeds) {
  GroupingRequest request;
  EXPECT_TRUE(acc_.Group(&request));
  EXPECT_TRUE(request.spell.success);
  EXPECT_TRUE(request.spell.errors.empty());
  EXPECT_TRUE(request.spell.items.empty());
}

TEST_F(ACCProcessorTest, GroupsByTheDayCountsItCollects) {
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "01"},
                      {"BRSD", "2"},
                      {"CCL3D", "3"},
                      {"RSD", "1"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180403"}}),
            R"({"Success":true,"Errors":[],"HRG":"XC05Z","Calc_CC_Days":"3"})");
  EXPECT_TRUE(spell_success_);
  // Absent counts are collected as empty texts; validation defaults are not applied to them.
  EXPECT_EQ(testing::ListText(*episode_.FindList("ACCDays")),
            R"(["","","2","","1","","","","","3"])");

  EXPECT_EQ(GroupOne({{"ACC_CCUF", "01"},
                      {"BRSD", "1"},
                      {"CCL2D", "1"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":true,"Errors":[],"HRG":"XC06Z","Calc_CC_Days":"1"})");
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "01"},
                      {"BCSD", "0"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":true,"Errors":[],"HRG":"XC07Z","Calc_CC_Days":"1"})");
}

TEST_F(ACCProcessorTest, AppendsToADayListGivenWithTheRequest) {
  GroupingRequest request;
  request.episodes.push_back(MakeEpisode({{"ACC_CCUF", "01"}}, {{"ACCDays", {"x"}}}));
  acc_.Group(&request);
  EXPECT_EQ(testing::ListText(*request.episodes[0].FindList("ACCDays")),
            R"(["x","","","","","","","","","",""])");
}

struct DayCase {
  const char* start;  // nullptr: absent
  const char* end;
  const char* ccl2d;
  const char* ccl3d;
  const char* brsd;
  const char* arsd;
  const char* days;
  bool flagged;
};

TEST_F(ACCProcessorTest, CountsCalendarDaysAndFlagsImpossibleCounts) {
  const DayCase kCases[] = {
      {"20180401", "20180401", nullptr, nullptr, nullptr, nullptr, "1", false},
      {"20180401", "20180402", nullptr, nullptr, nullptr, nullptr, "2", false},
      {"20180401", "20180410", nullptr, nullptr, nullptr, nullptr, "10", false},
      {"20180401", "20180331", nullptr, nullptr, nullptr, nullptr, "-1", true},
      {"20180201", "20180229", nullptr, nullptr, nullptr, nullptr, "-1", true},
      {"20160201", "20160229", nullptr, nullptr, nullptr, nullptr, "29", false},
      {nullptr, "20180401", nullptr, nullptr, nullptr, nullptr, "-1", true},
      {"20180401", "", nullptr, nullptr, nullptr, nullptr, "-1", true},
      {"2018040", "20180405", nullptr, nullptr, nullptr, nullptr, "1", false},
      {"2018AB01", "20180405", nullptr, nullptr, nullptr, nullptr, "1", false},
      {"201A0401", "20180405", nullptr, nullptr, nullptr, nullptr, "-1", true},
      // Level days or support days beyond the period, and support beyond level days.
      {"20180401", "20180403", "2", "2", nullptr, nullptr, "3", true},
      {"20180401", "20180403", "2", "1", nullptr, nullptr, "3", false},
      {"20180401", "20180403", "1", "0", "1", "0", "3", false},
      {"20180401", "20180403", nullptr, nullptr, "2", nullptr, "3", true},
      {"20180401", "20180403", "1", "1", "1", "2", "3", true},
      {"20180401", "20180405", "2", "2", "2", "2", "5", false},
      {"20180401", "20180405", "5", nullptr, "3", "3", "5", true},
  };
  for (const DayCase& c : kCases) {
    Items items = {{"ACC_CCUF", "01"}};
    if (c.start) items.push_back({"CC_Start_Date", c.start});
    if (c.end) items.push_back({"CC_Discharge_Date", c.end});
    if (c.ccl2d) items.push_back({"CCL2D", c.ccl2d});
    if (c.ccl3d) items.push_back({"CCL3D", c.ccl3d});
    if (c.brsd) items.push_back({"BRSD", c.brsd});
    if (c.arsd) items.push_back({"ARSD", c.arsd});
    GroupOne(items);
    const std::string label = "case " + std::to_string(&c - kCases);
    EXPECT_EQ(episode_.ItemText("Calc_CC_Days"), c.days) << label;
    EXPECT_EQ(episode_.HasItem("Flag"), c.flagged) << label;
    EXPECT_EQ(episode_.ItemText("Flag"), c.flagged ? "F" : "") << label;
    // Flags never make the period ungroupable.
    EXPECT_TRUE(episode_.success) << label;
  }
}

TEST_F(ACCProcessorTest, UZ13EntryMakesThePeriodUngroupable) {
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "90"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":false,"Errors":[{"Field":"ACC_CCUF","Message":"UZ13 - ACC grouping error",)"
            R"("Value":"90","Index":"","Section":"episode"}],"HRG":"UZ01Z","Calc_CC_Days":"1"})");
  EXPECT_FALSE(spell_success_);
  // Only the exact code is an error: one that merely begins with it is not.
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "91"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":true,"Errors":[],"HRG":"UZ01Z","Calc_CC_Days":"1"})");
  EXPECT_TRUE(spell_success_);
}

TEST_F(ACCProcessorTest, ValidationErrorsAndRepairs) {
  // Required unit missing: created empty, reported blank, no trigger code for "".
  EXPECT_EQ(GroupOne({{"CC_Start_Date", "20180401"}, {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":false,"Errors":[{"Field":"ACC_CCUF","Message":"is blank",)"
            R"("Value":"","Index":"","Section":"episode"}],"HRG":"UZ01Z","Calc_CC_Days":"1"})");
  EXPECT_EQ(episode_.ItemText("ACC_CCUF"), "");
  EXPECT_FALSE(spell_success_);

  // An invalid level 3 count is reported once, repaired to "0" and counted as 0: two days of
  // support within two level 2 days are then consistent.
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "01"},
                      {"CCL2D", "2"},
                      {"CCL3D", "12"},
                      {"BRSD", "2"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180402"}}),
            R"({"Success":false,"Errors":[{"Field":"CCL3D","Message":"is invalid",)"
            R"("Value":"12","Index":"","Section":"episode"}],"HRG":"UZ01Z","Calc_CC_Days":"2"})");
  EXPECT_EQ(episode_.ItemText("CCL3D"), "0");
  // The day list is built after the repair.
  EXPECT_EQ(testing::ListText(*episode_.FindList("ACCDays")),
            R"(["","","2","","","","","","2","0"])");

  // Counts without a default keep their invalid text.
  GroupOne({{"ACC_CCUF", "01"}, {"BCSD", "x"}});
  EXPECT_EQ(episode_.ItemText("BCSD"), "x");
}

TEST_F(ACCProcessorTest, UnitWithoutTriggersLeavesTheHrgAsGiven) {
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "77"},
                      {"HRG", "given"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":true,"Errors":[],"HRG":"given","Calc_CC_Days":"1"})");
  EXPECT_EQ(GroupOne({{"ACC_CCUF", "77"},
                      {"CC_Start_Date", "20180401"},
                      {"CC_Discharge_Date", "20180401"}}),
            R"({"Success":true,"Errors":[],"Calc_CC_Days":"1"})");
}

TEST(ACCProcessorPrepareTest, MissingTablesFailPreparationButValidationStillRuns) {
  struct Missing {
    const char* title;
    void (*remove)(TableRows&);
  };
  const Missing kMissing[] = {
      {"no Approach", [](TableRows& r) { r.lists.erase(r.lists.begin()); }},
      {"no Site", [](TableRows& r) { r.lists.erase(r.lists.begin() + 1); }},
      {"no ACC1", [](TableRows& r) { r.triggers.clear(); }},
  };
  for (const Missing& m : kMissing) {
    TableRows rows = AccRows();
    m.remove(rows);
    ReferenceData data;
    testing::LoadTables(rows, &data);
    ACCProcessor acc;
    EXPECT_FALSE(acc.Prepare(&data)) << m.title;
    GroupingRequest request;
    request.episodes.push_back(MakeEpisode({{"ACC_CCUF", "01"},
                                            {"CCL2D", "12"},
                                            {"CC_Start_Date", "20180401"},
                                            {"CC_Discharge_Date", "20180401"}}));
    EXPECT_TRUE(acc.Group(&request)) << m.title;
    EXPECT_EQ(RecordText(request.episodes[0], {"HRG", "Calc_CC_Days", "Flag"}),
              R"({"Success":false,"Errors":[{"Field":"CCL2D","Message":"is invalid",)"
              R"("Value":"12","Index":"","Section":"episode"}],"HRG":"UZ01Z",)"
              R"("Calc_CC_Days":"1"})")
        << m.title;
  }
}

TEST(ACCProcessorPrepareTest, ARepeatedPreparationForgetsTheEarlierTables) {
  ReferenceData full;
  testing::LoadTables(AccRows(), &full);
  TableRows rows = AccRows();
  rows.triggers.clear();
  ReferenceData without_triggers;
  testing::LoadTables(rows, &without_triggers);

  ACCProcessor acc;
  ASSERT_TRUE(acc.Prepare(&full));
  EXPECT_FALSE(acc.Prepare(&without_triggers));
  GroupingRequest request;
  request.episodes.push_back(MakeEpisode({{"ACC_CCUF", "01"}}));
  acc.Group(&request);
  EXPECT_FALSE(request.episodes[0].HasItem("HRG"));
}

TEST(ACCProcessorPrepareTest, NeverPreparedGroupsWithoutValidationOrHrg) {
  ACCProcessor acc;
  GroupingRequest request;
  request.episodes.push_back(MakeEpisode(
      {{"CC_Start_Date", "20180401"}, {"CC_Discharge_Date", "20180402"}}));
  EXPECT_TRUE(acc.Group(&request));
  EXPECT_EQ(RecordText(request.episodes[0], {"ACC_CCUF", "HRG", "Calc_CC_Days", "Flag"}),
            R"({"Success":true,"Errors":[],"Calc_CC_Days":"2"})");
  EXPECT_TRUE(request.spell.success);
}

}  // namespace
}  // namespace tessel
