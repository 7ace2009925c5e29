#include "outpatient/em_processor.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "record/grouping_request.h"

namespace tessel {
namespace {

using testing::EpisodeJson;
using testing::MakeRecord;
using testing::TriggerRow;

const FieldList kOutputs = {"HRG"};

testing::TableRows AttendanceRows() {
  testing::TableRows rows = testing::EmRows();
  rows.triggers.insert(rows.triggers.end(),
                       {TriggerRow("EM", "Combination", "I 01+T 01", "VB11Z"),
                        TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z"),
                        TriggerRow("EM", "Combination", "I 06+T 99", "VB06Z"),
                        TriggerRow("EM", "Combination", "I 24+T 12", "VB08Z"),
                        TriggerRow("EM", "AEPatGroup", "70", "VB11Z"),
                        TriggerRow("EM", "AEPatGroup", "80", "UZ01Z")});
  return rows;
}

DataRecord Attendance(StringList invest, StringList treat, const char* group = "10") {
  return MakeRecord({{"Age", "40"}, {"AEPatGroup", group}},
                    {{"Invest", std::move(invest)}, {"Treat", std::move(treat)}});
}

class EMProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadTables(AttendanceRows(), &data_);
    ASSERT_TRUE(processor_.Prepare(&data_));
  }

  std::string GroupOne(DataRecord episode, DataRecord* out = nullptr) {
    GroupingRequest request;
    request.episodes.push_back(std::move(episode));
    EXPECT_TRUE(processor_.Group(&request));
    EXPECT_EQ(request.spell.success, request.episodes[0].success);
    if (out) *out = request.episodes[0];
    return EpisodeJson(request.episodes[0], *processor_.OutputEpisodeFields());
  }

  ReferenceData data_;
  EMProcessor processor_;
};

TEST_F(EMProcessorTest, GroupsAttendances) {
  struct Case {
    const char* title;
    DataRecord episode;
    const char* expected;
  };
  DataRecord no_age = Attendance({"05"}, {"12"});
  no_age.items.erase("Age");
  DataRecord brought_hrg = Attendance({"02"}, {"01"});
  brought_hrg.SetItem("HRG", "VB02Z");
  Case cases[] = {
      {"best pair", Attendance({"01", "05"}, {"01", "12"}), R"({"Success":true,"HRG":"VB03Z"})"},
      {"treatments only", Attendance({}, {"12"}), R"({"Success":true,"HRG":"VB08Z"})"},
      {"investigations only", Attendance({"06"}, {}), R"({"Success":true,"HRG":"VB06Z"})"},
      {"patient group rule", Attendance({"05"}, {"12"}, "70"), R"({"Success":true,"HRG":"VB11Z"})"},
      {"patient group UZ01Z ignored", Attendance({"05"}, {"12"}, "80"),
       R"({"Success":true,"HRG":"VB03Z"})"},
      // No pair gives an HRG: ungroupable although no error is reported.
      {"no pair", Attendance({"02"}, {"01"}), R"({"Success":false,"HRG":"UZ01Z"})"},
      {"no pair, patient group", Attendance({"02"}, {"01"}, "70"),
       R"({"Success":false,"HRG":"UZ01Z"})"},
      {"brought HRG", std::move(brought_hrg), R"({"Success":true,"HRG":"VB02Z"})"},
      {"nothing given", Attendance({}, {}),
       R"({"Success":false,"Errors":[{"Field":"Invest","Message":"is blank","Value":"","Index":"0"},)"
       R"({"Field":"Treat","Message":"is blank","Value":"","Index":"0"}],"HRG":"UZ01Z"})"},
      {"no age", std::move(no_age),
       R"({"Success":false,"Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""}],"HRG":"UZ01Z"})"},
      {"invalid group", Attendance({"05"}, {"12"}, "99"),
       R"({"Success":false,"Errors":[{"Field":"AEPatGroup","Message":"is invalid","Value":"99","Index":""}],"HRG":"UZ01Z"})"},
  };
  for (Case& c : cases) EXPECT_EQ(GroupOne(std::move(c.episode)), c.expected) << c.title;
}

TEST_F(EMProcessorTest, RecordsThePairThatGaveTheHrg) {
  DataRecord episode;
  GroupOne(Attendance({"01", "05"}, {"01", "12"}, "70"), &episode);
  EXPECT_EQ(episode.ItemText("HRG"), "VB11Z");
  // The patient group rule replaced the HRG; the pair stays the one found before.
  EXPECT_EQ(episode.ItemText("PINV"), "05");
  EXPECT_EQ(episode.ItemText("PTRE"), "12");
}

TEST_F(EMProcessorTest, PatientGroupIsReadOnlyForAPairHrgWithoutErrors) {
  // The patient group rule reads "AEPatGroup" through the creating access, so an attendance
  // that reaches it and left the group out reports it as an empty text; one that never reaches
  // the rule keeps it absent.
  struct Case {
    const char* title;
    DataRecord episode;
    const char* group;  // "-" for absent
  };
  DataRecord paired = Attendance({"05"}, {"12"});
  paired.items.erase("AEPatGroup");
  DataRecord no_pair = Attendance({"02"}, {"01"});
  no_pair.items.erase("AEPatGroup");
  DataRecord neither = Attendance({}, {});
  neither.items.erase("AEPatGroup");
  DataRecord no_age = Attendance({"05"}, {"12"});
  no_age.items.erase("AEPatGroup");
  no_age.items.erase("Age");
  Case cases[] = {{"pair HRG", std::move(paired), ""},
                  {"no pair", std::move(no_pair), "-"},
                  {"neither list given", std::move(neither), "-"},
                  {"validation failed", std::move(no_age), "-"}};
  for (Case& c : cases) {
    DataRecord episode;
    GroupOne(std::move(c.episode), &episode);
    const Text* group = episode.FindItem("AEPatGroup");
    EXPECT_EQ(group ? group->str() : std::string("-"), c.group) << c.title;
  }
}

TEST_F(EMProcessorTest, SpellSuccess) {
  GroupingRequest empty;
  EXPECT_TRUE(processor_.Group(&empty));
  EXPECT_TRUE(empty.spell.success);

  GroupingRequest two;
  two.episodes.push_back(Attendance({"05"}, {"12"}));
  two.episodes.push_back(Attendance({"02"}, {"01"}));
  EXPECT_TRUE(processor_.Group(&two));
  EXPECT_FALSE(two.spell.success);
  EXPECT_TRUE(two.episodes[0].success);
  EXPECT_FALSE(two.episodes[1].success);
}

TEST_F(EMProcessorTest, InterfaceValues) {
  EXPECT_STREQ(processor_.Name(), "EM");
  EXPECT_STREQ(processor_.Description(), "Emergency Medicine (EM)");
  EXPECT_EQ(processor_.MaxEpisodes(), 1);
  EXPECT_TRUE(processor_.HideSpellOutput());
  ASSERT_TRUE(processor_.Prepare(&data_));
  EXPECT_EQ(*processor_.InputEpisodeFields(),
            (FieldList{"Age", "AEPatGroup", "Invest", "Treat"}));
  EXPECT_EQ(*processor_.OutputEpisodeFields(), kOutputs);
  EXPECT_TRUE(processor_.InputSpellFields()->empty());
  EXPECT_TRUE(processor_.OutputSpellFields()->empty());
}

TEST(EMProcessorPrepareTest, UnpreparedGivesUZ01ZToEveryEpisode) {
  struct Case {
    const char* title;
    testing::TableRows rows;
  };
  testing::TableRows no_combination = AttendanceRows();
  no_combination.triggers = {TriggerRow("EM", "AEPatGroup", "70", "VB11Z")};
  testing::TableRows no_group = AttendanceRows();
  no_group.triggers = {TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z")};
  testing::TableRows no_site = AttendanceRows();
  no_site.lists = {"Approach,Y532,1"};
  Case cases[] = {{"no pairs", no_combination},
                  {"no patient groups", no_group},
                  {"no site list", no_site}};
  for (const Case& c : cases) {
    ReferenceData data;
    testing::LoadTables(c.rows, &data);
    EMProcessor processor;
    EXPECT_FALSE(processor.Prepare(&data)) << c.title;
    GroupingRequest request;
    // Even an HRG brought by the request does not make an unchecked episode succeed.
    DataRecord episode = Attendance({"05"}, {"12"});
    episode.SetItem("HRG", "VB03Z");
    request.episodes.push_back(std::move(episode));
    EXPECT_TRUE(processor.Group(&request)) << c.title;
    EXPECT_EQ(EpisodeJson(request.episodes[0], kOutputs), R"({"Success":false,"HRG":"UZ01Z"})")
        << c.title;
    EXPECT_FALSE(request.spell.success) << c.title;
  }

  // Never prepared at all: the same answer, and no field is listed.
  EMProcessor never;
  EXPECT_TRUE(never.OutputEpisodeFields()->empty());
  GroupingRequest request;
  request.episodes.push_back(Attendance({"05"}, {"12"}));
  EXPECT_TRUE(never.Group(&request));
  EXPECT_EQ(EpisodeJson(request.episodes[0], kOutputs), R"({"Success":false,"HRG":"UZ01Z"})");
}

TEST(EMProcessorPrepareTest, AFailedPreparationDropsTheEarlierValidator) {
  ReferenceData good;
  testing::LoadTables(AttendanceRows(), &good);
  testing::TableRows rows = AttendanceRows();
  rows.triggers = {TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z")};
  ReferenceData broken;
  testing::LoadTables(rows, &broken);

  EMProcessor processor;
  ASSERT_TRUE(processor.Prepare(&good));
  ASSERT_FALSE(processor.Prepare(&broken));
  GroupingRequest request;
  request.episodes.push_back(Attendance({"05"}, {"12"}));
  EXPECT_TRUE(processor.Group(&request));
  EXPECT_EQ(request.episodes[0].ItemText("HRG"), "UZ01Z");
}

// The reason belongs to the latest preparation only: a good one after a failed one clears it,
// and a missing store is a reason too.
TEST(EMProcessorPrepareTest, TheReasonIsThatOfTheLatestPreparation) {
  ReferenceData good;
  testing::LoadTables(AttendanceRows(), &good);
  testing::TableRows rows = AttendanceRows();
  rows.triggers = {TriggerRow("EM", "Combination", "I 05+T 12", "VB03Z")};
  ReferenceData broken;
  testing::LoadTables(rows, &broken);

  EMProcessor processor;
  EXPECT_EQ(processor.PrepareFailure(), "");
  ASSERT_FALSE(processor.Prepare(&broken));
  EXPECT_EQ(processor.PrepareFailure(),
            R"(AePatGroupLogic could not bind logic "EM", field "AEPatGroup")");
  ASSERT_TRUE(processor.Prepare(&good));
  EXPECT_EQ(processor.PrepareFailure(), "");
  ASSERT_FALSE(processor.Prepare(nullptr));
  EXPECT_EQ(processor.PrepareFailure(), "no tables have been loaded");
}

}  // namespace
}  // namespace tessel
