#include "outpatient/nac_processor.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "record/grouping_request.h"

namespace tessel {
namespace {

using testing::Append;
using testing::EpisodeJson;
using testing::ErrorsJson;
using testing::MakeRecord;
using testing::TriggerRow;

const FieldList kOutputs = {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"};

testing::TableRows AttendanceRows() {
  testing::TableRows rows = testing::NacRows();
  Append(&rows.validation_lists,
         {"OPCS,C863", "OPCS,C864", "OPCS,C865", "OPCS,U219", "OPCS,X352", "OPCS,U549",
          "OPCS,U501", "OPCS,X621", "OPCS,X622", "OPCS,X623"});
  Append(&rows.lists, {"ProcHier,C863,20", "ProcHier,U219,3", "ProcHier,C864+C865,10",
                       "Pair,C865,1"});
  rows.rules.push_back("HAS_C865,DataItemInList,Procedure,1,99,,Pair");
  rows.combinations.push_back("C864,HAS_C865,C864+C865");
  rows.triggers.insert(rows.triggers.end(),
                       {TriggerRow("Core6", "MAINSPEF", "100", "WF01A"),
                        TriggerRow("Core6", "MAINSPEF", "300", "WF01B"),
                        TriggerRow("Core1", "OPCS", "C863", "BZ84A"),
                        TriggerRow("Core1", "OPCS", "C864+C865", "BZ85Z"),
                        TriggerRow("Core1", "OPCS", "U219", "UZ01Z", "UZ06"),
                        TriggerRow("UChem1", "OPCS", "X352", "SB12Z"),
                        TriggerRow("UDrugs", "OPCS", "U549", "UZ01Z", "UZ05"),
                        TriggerRow("Urehab", "OPCS", "U501", "VC04Z"),
                        TriggerRow("USPC2", "TRETSPEF", "315", "SD04A")});
  return rows;
}

DataRecord Attendance(const char* first_attendance, StringList procedures) {
  DataRecord episode = MakeRecord({{"Age", "40"},
                                   {"SEX", "1"},
                                   {"MAINSPEF", "100"},
                                   {"TRETSPEF", "300"},
                                   {"FIRSTATT", first_attendance}});
  episode.List("Procedure") = std::move(procedures);
  return episode;
}

class NACProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadTables(AttendanceRows(), &data_);
    ASSERT_TRUE(processor_.Prepare(&data_));
  }

  // Groups a one-episode spell; returns the episode as the response would show it.
  std::string GroupOne(DataRecord episode, bool* spell_success = nullptr) {
    GroupingRequest request;
    request.episodes.push_back(std::move(episode));
    EXPECT_TRUE(processor_.Group(&request));
    EXPECT_TRUE(request.spell.errors.empty());
    if (spell_success) *spell_success = request.spell.success;
    return EpisodeJson(request.episodes[0], *processor_.OutputEpisodeFields());
  }

  ReferenceData data_;
  NACProcessor processor_;
};

TEST_F(NACProcessorTest, GroupsAttendances) {
  struct Case {
    const char* title;
    DataRecord episode;
    const char* expected;
  };
  DataRecord invalid_sex = Attendance("1", {});
  invalid_sex.SetItem("SEX", "7");
  DataRecord palliative = Attendance("1", {"U501"});
  palliative.SetItem("TRETSPEF", "315");
  palliative.SetItem("SPCDAYS", "3");
  palliative.SetItem("REHABILITATIONDAYS", "12");
  Case cases[] = {
      {"first attendance", Attendance("1", {}),
       R"({"Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"WF01A"})"},
      {"lower-case multi-professional code", Attendance("2", {"x622"}),
       R"({"Success":true,"HRG":"WF02A","GroupingMethodFlag":"O","ALT_HRG":"WF01A"})"},
      {"procedure HRG with an unbundled HRG", Attendance("1", {"X352", "C863"}),
       R"({"Success":true,"HRG":"BZ84A","GroupingMethodFlag":"P","DGVP":"C863","ALT_HRG":"WF01A",)"
       R"("UnbundledHRG":["SB12Z"]})"},
      {"combined code", Attendance("1", {"C864", "C865"}),
       R"({"Success":true,"HRG":"BZ85Z","GroupingMethodFlag":"P","DGVP":"C864+C865","ALT_HRG":"WF01A"})"},
      {"day counts", std::move(palliative),
       R"({"Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"WF01A",)"
       R"("UnbundledHRG":["VC04Z*12","SD04A*3"]})"},
      {"unbundled error", Attendance("1", {"X352", "U549"}),
       R"({"Success":false,"Errors":[{"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping purposes","Value":"U549","Index":"1"}],)"
       R"("HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":"","UnbundledHRG":["SB12Z","UZ01Z"]})"},
      {"procedure error", Attendance("1", {"U219"}),
       R"({"Success":false,"Errors":[{"Field":"Procedure","Message":"UZ06 - Poorly coded procedure for Casemix grouping purposes","Value":"U219","Index":"0"}],)"
       R"("HRG":"UZ01Z","GroupingMethodFlag":"U","DGVP":"U219","ALT_HRG":""})"},
      {"invalid input", std::move(invalid_sex),
       R"({"Success":false,"Errors":[{"Field":"SEX","Message":"is invalid","Value":"7","Index":""}],)"
       R"("HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":""})"},
      {"procedure not in OPCS", Attendance("1", {"C863", "Q999"}),
       R"({"Success":false,"Errors":[{"Field":"Procedure","Message":"is invalid","Value":"Q999","Index":"1"}],)"
       R"("HRG":"UZ01Z","GroupingMethodFlag":"U","DGVP":"C863","ALT_HRG":""})"},
      {"nothing given", DataRecord(),
       R"({"Success":false,"Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"SEX","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"MAINSPEF","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"TRETSPEF","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"FIRSTATT","Message":"is blank","Value":"","Index":""}],)"
       R"("HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":""})"},
  };
  for (Case& c : cases) {
    bool spell_success = false;
    const std::string answer = GroupOne(std::move(c.episode), &spell_success);
    EXPECT_EQ(answer, c.expected) << c.title;
    EXPECT_EQ(spell_success, answer.rfind(R"({"Success":true)", 0) == 0) << c.title;
  }
}

TEST_F(NACProcessorTest, WritesItsWorkingItems) {
  GroupingRequest request;
  request.episodes.push_back(Attendance("1", {"c864", "C865", "X352"}));
  ASSERT_TRUE(processor_.Group(&request));
  const DataRecord& episode = request.episodes[0];
  EXPECT_EQ(episode.ItemText("EpiDur"), "0");
  EXPECT_EQ(episode.ItemText("ProcHRG"), "BZ85Z");
  // "Procedure" is back as it came in (upper-cased), undoing combination and deletion.
  EXPECT_EQ(testing::ListJson(episode, "Procedure"), R"(["C864","C865","X352"])");
  EXPECT_EQ(testing::ListJson(episode, "ProcedureOld"), R"(["C864","C865","X352"])");
  EXPECT_EQ(testing::ListJson(episode, "Diagnosis"), "[]");
  EXPECT_EQ(testing::ListJson(episode, "DiagnosisCC"), "[]");
}

TEST_F(NACProcessorTest, SpellSucceedsOnlyWhenEveryEpisodeDoes) {
  GroupingRequest request;
  request.episodes.push_back(Attendance("1", {}));
  request.episodes.push_back(Attendance("1", {"U549"}));
  request.episodes.push_back(Attendance("3", {}));
  ASSERT_TRUE(processor_.Group(&request));
  EXPECT_FALSE(request.spell.success);
  EXPECT_TRUE(request.episodes[0].success);
  EXPECT_FALSE(request.episodes[1].success);
  EXPECT_TRUE(request.episodes[2].success);
}

TEST_F(NACProcessorTest, SpellWithoutEpisodesDoesNotSucceed) {
  GroupingRequest request;
  request.spell.success = true;
  EXPECT_TRUE(processor_.Group(&request));
  EXPECT_FALSE(request.spell.success);
  EXPECT_TRUE(request.spell.errors.empty());
}

TEST_F(NACProcessorTest, InterfaceValues) {
  EXPECT_STREQ(processor_.Name(), "NAC");
  EXPECT_STREQ(processor_.Description(), "Non-Admitted Consultations (NAC)");
  EXPECT_EQ(processor_.MaxEpisodes(), 1);
  EXPECT_TRUE(processor_.HideSpellOutput());
  // A second preparation lists every name once.
  ASSERT_TRUE(processor_.Prepare(&data_));
  EXPECT_EQ(*processor_.InputEpisodeFields(),
            (FieldList{"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}));
  EXPECT_EQ(*processor_.OutputEpisodeFields(), kOutputs);
  EXPECT_TRUE(processor_.InputSpellFields()->empty());
  EXPECT_TRUE(processor_.OutputSpellFields()->empty());
}

TEST(NACProcessorPrepareTest, NeverPreparedRefusesToGroup) {
  NACProcessor processor;
  GroupingRequest request;
  request.episodes.push_back(Attendance("1", {}));
  EXPECT_FALSE(processor.Group(&request));
  EXPECT_EQ(ErrorsJson(request.spell),
            R"([{"Field":"PLUGIN","Message":"NAC Processor has not been initalised","Value":"","Index":""}])");
  EXPECT_EQ(request.spell.errors[0].section, kSectionEpisode);
  EXPECT_EQ(EpisodeJson(request.episodes[0], kOutputs), R"({"Success":false})");
  EXPECT_TRUE(processor.OutputEpisodeFields()->empty());
}

// Removes every row of `rows` that begins with `prefix`.
void RemoveRows(std::vector<std::string>* rows, const std::string& prefix) {
  rows->erase(std::remove_if(rows->begin(), rows->end(),
                             [&](const std::string& row) {
                               return row.compare(0, prefix.size(), prefix) == 0;
                             }),
              rows->end());
}

TEST(NACProcessorPrepareTest, AnythingMissingFailsThePreparation) {
  struct Case {
    const char* missing;
    bool lists;  // a list-database row rather than a trigger row
    bool groups_with_uz01z;  // the unbundling step was not reached
  } cases[] = {{"Approach,", true, true},  {"Site,", true, true},
               {"URenal,", false, true},   {"Uassess,", false, true},
               {"USPC2,", false, false},   {"ProcHier,", true, false},
               {"Core1,OPCS,", false, false}, {"Core5,", false, false},
               {"Core6,", false, false}};
  for (const Case& c : cases) {
    testing::TableRows rows = AttendanceRows();
    RemoveRows(c.lists ? &rows.lists : &rows.triggers, c.missing);
    ReferenceData data;
    testing::LoadTables(rows, &data);
    NACProcessor processor;
    EXPECT_FALSE(processor.Prepare(&data)) << c.missing;
    // Nothing is listed, so a response would report no output item.
    EXPECT_TRUE(processor.OutputEpisodeFields()->empty()) << c.missing;
    EXPECT_TRUE(processor.InputEpisodeFields()->empty()) << c.missing;

    // The method still groups, as far as it was prepared.
    GroupingRequest request;
    request.episodes.push_back(Attendance("1", {}));
    EXPECT_TRUE(processor.Group(&request)) << c.missing;
    if (c.groups_with_uz01z) {
      EXPECT_EQ(EpisodeJson(request.episodes[0], kOutputs),
                R"({"Success":true,"HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":""})")
          << c.missing;
      EXPECT_FALSE(request.spell.success) << c.missing;
    }
  }
}

TEST(NACProcessorPrepareTest, StepsNotReachedDoNothing) {
  // Each row stops the preparation at a later step. The steps before it still run on the
  // attendance, the ones after it leave it alone: no HRG when the HRG step was not reached, no
  // alternative HRG and no restored procedures when the last step was not. Only an unprepared
  // unbundling step makes the attendance ungroupable.
  struct Case {
    const char* missing;
    bool lists;  // a list-database row rather than a trigger row
    const char* episode;
    const char* procedures;  // "Procedure" after grouping
    bool spell_success;
  } cases[] = {
      {"Uassess,", false, R"({"Success":true,"HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":""})",
       R"(["C864+C865","","X352"])", false},
      {"USPC2,", false, R"({"Success":true,"UnbundledHRG":["SB12Z"]})", R"(["C864+C865","",""])",
       true},
      {"ProcHier,", true, R"({"Success":true,"UnbundledHRG":["SB12Z","SD04A*1"]})",
       R"(["C864+C865","",""])", true},
      {"Core1,OPCS,", false, R"({"Success":true,"UnbundledHRG":["SB12Z","SD04A*1"]})",
       R"(["C864+C865","",""])", true},
      {"Core5,", false, R"({"Success":true,"DGVP":"C864+C865","UnbundledHRG":["SB12Z","SD04A*1"]})",
       R"(["C864+C865","",""])", true},
      {"Core6,", false,
       R"({"Success":true,"HRG":"BZ85Z","GroupingMethodFlag":"P","DGVP":"C864+C865",)"
       R"("UnbundledHRG":["SB12Z","SD04A*1"]})",
       R"(["C864+C865","",""])", true},
      {nullptr, false,
       R"({"Success":true,"HRG":"BZ85Z","GroupingMethodFlag":"P","DGVP":"C864+C865",)"
       R"("ALT_HRG":"WF01A","UnbundledHRG":["SB12Z","SD04A*1"]})",
       R"(["C864","C865","X352"])", true},
  };
  for (const Case& c : cases) {
    const char* title = c.missing ? c.missing : "complete";
    testing::TableRows rows = AttendanceRows();
    if (c.missing) RemoveRows(c.lists ? &rows.lists : &rows.triggers, c.missing);
    ReferenceData data;
    testing::LoadTables(rows, &data);
    NACProcessor processor;
    EXPECT_EQ(processor.Prepare(&data), c.missing == nullptr) << title;

    GroupingRequest request;
    DataRecord attendance = Attendance("1", {"C864", "C865", "X352"});
    attendance.SetItem("TRETSPEF", "315");
    request.episodes.push_back(std::move(attendance));
    ASSERT_TRUE(processor.Group(&request)) << title;
    EXPECT_EQ(EpisodeJson(request.episodes[0], kOutputs), c.episode) << title;
    EXPECT_EQ(testing::ListJson(request.episodes[0], "Procedure"), c.procedures) << title;
    EXPECT_EQ(request.spell.success, c.spell_success) << title;
  }
}

TEST(NACProcessorPrepareTest, EveryPreparationStartsFromNothing) {
  ReferenceData good;
  testing::LoadTables(AttendanceRows(), &good);
  testing::TableRows rows = AttendanceRows();
  RemoveRows(&rows.triggers, "Urehab,");
  ReferenceData broken;
  testing::LoadTables(rows, &broken);

  NACProcessor processor;
  ASSERT_TRUE(processor.Prepare(&good));
  ASSERT_FALSE(processor.Prepare(&broken));
  // The steps of the good preparation are gone: unbundling is unprepared again.
  GroupingRequest request;
  request.episodes.push_back(Attendance("1", {}));
  ASSERT_TRUE(processor.Group(&request));
  EXPECT_EQ(request.episodes[0].ItemText("HRG"), "UZ01Z");
  // The field lists are filled only by a preparation that gets that far.
  EXPECT_EQ(*processor.OutputEpisodeFields(), kOutputs);

  ASSERT_TRUE(processor.Prepare(&good));
  GroupingRequest again;
  again.episodes.push_back(Attendance("1", {}));
  ASSERT_TRUE(processor.Group(&again));
  EXPECT_EQ(EpisodeJson(again.episodes[0], kOutputs),
            R"({"Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"WF01A"})");
}

}  // namespace
}  // namespace tessel
