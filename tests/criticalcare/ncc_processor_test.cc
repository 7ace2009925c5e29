#include "criticalcare/ncc_processor.h"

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

// Hierarchy: 04 ranks highest, then 05, 21, 01, 09 and 03; 99 has value 0 and can still
// dominate a neonatal day; 88 has the empty-cell value -1. Code 05 is grouped only on unit 13
// and is an error elsewhere; 21 is a code not meant for neonatal days.
TableRows NccRows() {
  TableRows rows;
  rows.validation_lists = {"DISMETH,1",    "DISMETH,4",   "NCC_CCUF,13", "NCC_CCUF,14",
                           "PerWtBand,0001_2000", "PerWtBand,2001_9999", "PerWtBand,0"};
  for (int i = 0; i <= 10; ++i) rows.validation_lists.push_back("Age_days," + std::to_string(i));
  for (int i = 30; i <= 40; ++i) rows.validation_lists.push_back("GestLen," + std::to_string(i));
  for (const char* code : {"01", "03", "04", "05", "09", "21", "88", "99"}) {
    rows.validation_lists.push_back(std::string("CCAC,") + code);
  }
  rows.lists = {"Approach,PA1,1", "Site,ZS1,1",     "NCCHier,04,95",  "NCCHier,05,80",
                "NCCHier,21,70",  "NCCHier,01,50",  "NCCHier,09,20",  "NCCHier,03,10",
                "NCCHier,99,0",   "NCCHier,88,",    "CC_Unit13,13,1"};
  rows.rules = {testing::kTrueRuleRow, "CC_Unit13,DataItemInList,NCC_CCUF,1,1,0,CC_Unit13"};
  rows.triggers = {
      "NCC1,CCAC,01,TRUE,XA01Z,,TRUE,",     "NCC1,CCAC,03,TRUE,XA03Z,,TRUE,",
      "NCC1,CCAC,04,TRUE,XA04Z,,TRUE,UZ99", "NCC1,CCAC,05,TRUE,XA02Z,,CC_Unit13,XY11",
      "NCC1,CCAC,05,TRUE,UZ01Z,,TRUE,UZ11", "NCC1,CCAC,09,TRUE,XA05Z,,TRUE,",
      "NCC1,CCAC,21,TRUE,UZ01Z,,TRUE,UZ21", "NCC1,CCAC,99,TRUE,XA06Z,,TRUE,",
  };
  return rows;
}

// A term baby of normal weight, on its first week, not discharged that day.
DataRecord Day(const Items& changes = {}, const StringList& codes = {"03"}) {
  DataRecord day = MakeEpisode({{"CCDate", "20180401"}, {"DISDATE", "20180410"},
                                {"DISMETH", "1"}, {"NCC_CCUF", "14"}, {"Age_days", "5"},
                                {"GestLen", "38"}, {"PerWt", "3.100"}},
                               {{"CCAC", codes}});
  for (const auto& [name, text] : changes) day.SetItem(name, text);
  return day;
}

class NCCProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadTables(NccRows(), &data_);
    ASSERT_TRUE(ncc_.Prepare(&data_));
  }

  void GroupSpell(std::vector<DataRecord> days) {
    request_ = std::make_unique<GroupingRequest>();
    request_->episodes.assign(std::make_move_iterator(days.begin()),
                              std::make_move_iterator(days.end()));
    EXPECT_TRUE(ncc_.Group(request_.get()));
  }
  const DataRecord& DayAt(std::size_t i) const { return request_->episodes.at(i); }

  ReferenceData data_;
  NCCProcessor ncc_;
  std::unique_ptr<GroupingRequest> request_;
};

TEST_F(NCCProcessorTest, DescribesItself) {
  EXPECT_STREQ(ncc_.Name(), "NCC");
  EXPECT_STREQ(ncc_.Description(), "Neonatal Critical Care (NCC)");
  EXPECT_EQ(ncc_.MaxEpisodes(), 250);
  EXPECT_TRUE(ncc_.HideSpellOutput());
  ASSERT_TRUE(ncc_.Prepare(&data_));
  EXPECT_EQ(*ncc_.InputEpisodeFields(),
            (FieldList{"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH",
                       "GestLen", "PerWt", "CCAC"}));
  EXPECT_EQ(*ncc_.OutputEpisodeFields(), FieldList{"HRG"});
  EXPECT_TRUE(ncc_.OutputSpellFields()->empty());
  EXPECT_TRUE(ncc_.InputSpellFields()->empty());
}

TEST_F(NCCProcessorTest, GroupsADayByItsDominantCode) {
  GroupSpell({Day()});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "PerWtBand", "CCAC", "DomCC", "GateTriggerPos",
                                  "GateTriggerField", "GroupingMethodFlag"}),
            R"({"Success":true,"Errors":[],"HRG":"XA03Z","PerWtBand":"2001_9999",)"
            R"("CCAC":["03"],"DomCC":"03","GateTriggerPos":"0","GateTriggerField":"CCAC"})");
  EXPECT_TRUE(request_->spell.success);
}

TEST_F(NCCProcessorTest, ACodeOfValueZeroCanDominate) {
  GroupSpell({Day({}, {"99"}), Day({}, {"88"})});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "DomCC"}),
            R"({"Success":true,"Errors":[],"HRG":"XA06Z","DomCC":"99"})");
  // A value below 0 never dominates.
  EXPECT_EQ(RecordText(DayAt(1), {"HRG", "DomCC"}), R"({"Success":true,"Errors":[]})");
}

struct BandCase {
  const char* weight;  // nullptr: absent
  const char* band;    // nullptr: absent afterwards
  const char* errors;
};

TEST_F(NCCProcessorTest, WeightBandsAndTheirErrors) {
  const BandCase kCases[] = {
      {"2.000", "0001_2000", "[]"},
      {"2.001", "2001_9999", "[]"},
      {"9.999", "2001_9999", "[]"},
      {"10.0", "10.0",
       R"([{"Field":"PerWt","Message":"is invalid","Value":"10.0","Index":"","Section":"episode"}])"},
      {"1.2345", "1.2345",
       R"([{"Field":"PerWt","Message":"is invalid","Value":"1.2345","Index":"","Section":"episode"}])"},
      {"1234", "1234",
       R"([{"Field":"PerWt","Message":"is invalid","Value":"1234","Index":"","Section":"episode"}])"},
      // The band list happens to hold "0", so a weight of 0 passes validation.
      {"0", "0", "[]"},
      {"", "",
       R"([{"Field":"PerWt","Message":"is blank","Value":"","Index":"","Section":"episode"}])"},
      {nullptr, "",
       R"([{"Field":"PerWt","Message":"is blank","Value":"","Index":"","Section":"episode"}])"},
  };
  for (const BandCase& c : kCases) {
    DataRecord day = Day();
    if (c.weight) {
      day.SetItem("PerWt", c.weight);
    } else {
      day.items.erase("PerWt");
    }
    GroupSpell({day});
    const char* label = c.weight ? c.weight : "(absent)";
    EXPECT_EQ(DayAt(0).ItemText("PerWtBand"), c.band) << label;
    EXPECT_EQ(testing::ErrorsText(DayAt(0)), c.errors) << label;
    const bool failed = std::string(c.errors) != "[]";
    EXPECT_EQ(DayAt(0).ItemText("HRG"), failed ? "UZ01Z" : "XA03Z") << label;
    EXPECT_EQ(DayAt(0).ItemText("GroupingMethodFlag"), failed ? "U" : "") << label;
    // Day errors leave the spell successful.
    EXPECT_TRUE(request_->spell.success) << label;
  }
}

TEST_F(NCCProcessorTest, ABandGivenWithTheRequestIsKept) {
  GroupSpell({Day({{"PerWt", "1.000"}, {"PerWtBand", "2001_9999"}})});
  EXPECT_EQ(DayAt(0).ItemText("PerWtBand"), "2001_9999");
  EXPECT_EQ(ListText(*DayAt(0).FindList("CCAC")), R"(["03"])");
}

struct DerivedCase {
  Items changes;
  StringList codes;
  const char* expected;
};

TEST_F(NCCProcessorTest, AddsTheCodesThatFollowFromTheDay) {
  const DerivedCase kCases[] = {
      {{}, {"03"}, R"(["03"])"},
      {{{"GestLen", "33"}}, {"03"}, R"(["03","09"])"},
      {{{"GestLen", "34"}, {"Age_days", "7"}}, {"03"}, R"(["03","09"])"},
      {{{"GestLen", "34"}, {"Age_days", "8"}}, {"03"}, R"(["03"])"},
      {{{"GestLen", "35"}, {"Age_days", "2"}}, {"03"}, R"(["03","09"])"},
      {{{"GestLen", "35"}, {"Age_days", "3"}}, {"03"}, R"(["03"])"},
      {{{"GestLen", "36"}, {"Age_days", "0"}, {"PerWt", "1.5"}}, {"03"}, R"(["03","09"])"},
      {{{"GestLen", "36"}, {"Age_days", "3"}, {"PerWt", "1.5"}}, {"03"}, R"(["03"])"},
      // An invalid gestation fails the day check, so no code is added.
      {{{"GestLen", "50"}}, {"03"}, R"(["03"])"},
      {{{"NCC_CCUF", "13"}}, {"03"}, R"(["03","01"])"},
      {{{"NCC_CCUF", "13"}}, {"01"}, R"(["01"])"},
      {{{"DISMETH", "4"}, {"CCDate", "20180410"}}, {"03"}, R"(["03","01"])"},
      {{{"DISMETH", "4"}}, {"03"}, R"(["03"])"},
      {{{"DISMETH", "1"}, {"CCDate", "20180410"}}, {"03"}, R"(["03"])"},
      {{}, {}, R"(["99"])"},
      {{}, {""}, R"([""])"},
      {{{"GestLen", "30"}, {"DISMETH", "4"}, {"CCDate", "20180410"}}, {}, R"(["99","09","01"])"},
  };
  for (const DerivedCase& c : kCases) {
    GroupSpell({Day(c.changes, c.codes)});
    EXPECT_EQ(ListText(*DayAt(0).FindList("CCAC")), c.expected) << "case " << (&c - kCases);
  }
}

TEST_F(NCCProcessorTest, AddedCodesCanDominate) {
  DataRecord absent = Day({{"GestLen", "30"}, {"DISMETH", "4"}, {"CCDate", "20180410"}});
  absent.lists.clear();
  GroupSpell({absent});
  EXPECT_EQ(RecordText(DayAt(0), {"CCAC", "HRG", "DomCC", "GateTriggerPos"}),
            R"({"Success":true,"Errors":[],"CCAC":["99","09","01"],"HRG":"XA01Z",)"
            R"("DomCC":"01","GateTriggerPos":"2"})");
}

TEST_F(NCCProcessorTest, NeonatalErrorCodesBecomeErrors) {
  GroupSpell({Day({}, {"03", "05"}), Day({}, {"21", "03"}), Day({{"NCC_CCUF", "13"}}, {"05"}),
              Day({}, {"04"})});
  EXPECT_EQ(RecordText(DayAt(0), {"HRG", "GroupingMethodFlag"}),
            R"({"Success":false,"Errors":[{"Field":"CCAC",)"
            R"("Message":"UZ11 - Neonatal Critical Care Error","Value":"05","Index":"1",)"
            R"("Section":"episode"}],"HRG":"UZ01Z","GroupingMethodFlag":"U"})");
  EXPECT_EQ(RecordText(DayAt(1), {"HRG", "GroupingMethodFlag"}),
            R"({"Success":false,"Errors":[{"Field":"CCAC",)"
            R"("Message":"UZ21 - CCAC Inappropriate for NCC","Value":"21","Index":"0",)"
            R"("Section":"episode"}],"HRG":"UZ01Z","GroupingMethodFlag":"U"})");
  // On unit 13 the first group holds; its error code does not begin with "UZ" and is ignored.
  EXPECT_EQ(RecordText(DayAt(2), {"HRG", "HRG_ERROR"}),
            R"({"Success":true,"Errors":[],"HRG":"XA02Z"})");
  // Other "UZ" codes are only kept for reference.
  EXPECT_EQ(RecordText(DayAt(3), {"HRG", "HRG_ERROR"}),
            R"({"Success":true,"Errors":[],"HRG":"XA04Z","HRG_ERROR":"UZ99"})");
  EXPECT_TRUE(request_->spell.success);
}

TEST_F(NCCProcessorTest, OnlyTheSpellsOwnErrorsFailTheSpell) {
  request_ = std::make_unique<GroupingRequest>();
  EXPECT_TRUE(ncc_.Group(request_.get()));
  EXPECT_TRUE(request_->spell.success);

  request_ = std::make_unique<GroupingRequest>();
  request_->spell.AddError(ErrorRecord::FreeText("PLUGIN", "earlier problem"));
  request_->episodes.push_back(Day());
  EXPECT_TRUE(ncc_.Group(request_.get()));
  EXPECT_FALSE(request_->spell.success);
  EXPECT_TRUE(DayAt(0).success);
}

TEST_F(NCCProcessorTest, FailedDayCheckAddsNoCodes) {
  GroupSpell({Day({{"CCDate", "20181301"}, {"GestLen", "30"}}, {})});
  EXPECT_EQ(RecordText(DayAt(0), {"CCAC", "HRG", "DomCC"}),
            R"({"Success":false,"Errors":[{"Field":"CCDate","Message":"is invalid",)"
            R"("Value":"20181301","Index":"","Section":"episode"}],"CCAC":[],"HRG":"UZ01Z"})");
}

TEST_F(NCCProcessorTest, ValidatorRepairsAgeAndGestation) {
  GroupSpell({Day({{"Age_days", "40"}, {"GestLen", "x"}}, {"03", "77"})});
  EXPECT_EQ(testing::ErrorsText(DayAt(0)),
            R"([{"Field":"Age_days","Message":"is invalid","Value":"40","Index":"",)"
            R"("Section":"episode"},{"Field":"CCAC","Message":"is invalid","Value":"77",)"
            R"("Index":"1","Section":"episode"},{"Field":"GestLen","Message":"is invalid",)"
            R"("Value":"x","Index":"","Section":"episode"}])");
  EXPECT_EQ(DayAt(0).ItemText("Age_days"), "0");
  EXPECT_EQ(DayAt(0).ItemText("GestLen"), "0");
}

TEST(NCCProcessorPrepareTest, MissingTablesLeaveEveryDayUngrouped) {
  struct Missing {
    const char* title;
    void (*remove)(TableRows&);
  };
  const Missing kMissing[] = {
      {"no Site", [](TableRows& r) { r.lists.erase(r.lists.begin() + 1); }},
      {"no NCCHier",
       [](TableRows& r) { r.lists = {"Approach,PA1,1", "Site,ZS1,1", "CC_Unit13,13,1"}; }},
      {"no NCC1", [](TableRows& r) { r.triggers.clear(); }},
  };
  for (const Missing& m : kMissing) {
    TableRows rows = NccRows();
    m.remove(rows);
    ReferenceData data;
    testing::LoadTables(rows, &data);
    NCCProcessor ncc;
    EXPECT_FALSE(ncc.Prepare(&data)) << m.title;
    GroupingRequest request;
    request.episodes.push_back(Day({{"GestLen", "30"}}));
    EXPECT_TRUE(ncc.Group(&request));
    // The derived codes are still added; only the HRG step is skipped.
    EXPECT_EQ(RecordText(request.episodes[0], {"CCAC", "HRG", "DomCC"}),
              R"({"Success":true,"Errors":[],"CCAC":["03","09"]})")
        << m.title;
  }
}

}  // namespace
}  // namespace tessel
