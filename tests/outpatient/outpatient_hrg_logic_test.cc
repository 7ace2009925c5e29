#include "outpatient/outpatient_hrg_logic.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "record/error_record.h"
#include "refdata/rule_evaluator.h"

namespace tessel {
namespace {

using testing::EpisodeJson;
using testing::MakeRecord;
using testing::TriggerRow;

const FieldList kOutputs = {"HRG", "GroupingMethodFlag"};

// An outpatient HRG step over the common rows plus `extra` trigger rows and `lists` rows.
class HrgStep {
 public:
  HrgStep(std::initializer_list<std::string> extra, std::initializer_list<std::string> lists = {},
          std::initializer_list<std::string> rules = {}) {
    testing::TableRows rows = testing::NacRows();
    rows.triggers.insert(rows.triggers.end(), extra.begin(), extra.end());
    rows.lists.insert(rows.lists.end(), lists.begin(), lists.end());
    rows.rules.insert(rows.rules.end(), rules.begin(), rules.end());
    testing::LoadTables(rows, &data_);
    EXPECT_TRUE(attributes_.Build(data_));
    EXPECT_TRUE(logic_.Prepare(data_, &attributes_));
  }
  // The outputs, and "HRG_ERROR" (no response item) after a "|" when the step wrote it.
  std::string Run(DataRecord episode) const {
    logic_.Run(episode);
    std::string text = EpisodeJson(episode, kOutputs);
    if (const Text* error = episode.FindItem("HRG_ERROR")) text += "|" + *error;
    return text;
  }

 private:
  ReferenceData data_;
  AttributeLists attributes_;
  OutpatientHrgLogic logic_;
};

TEST(OutpatientHrgLogicTest, AttendanceHrgByKindOfAttendance) {
  struct Case {
    const char* first_attendance;
    StringList procedures;
    const char* hrg;
  } cases[] = {
      {"1", {}, "WF01B"},
      {"1", {"X622"}, "WF02B"},
      {"3", {}, "WF01D"},
      {"3", {"C303", "X623"}, "WF02D"},
      {"4", {"X621"}, "WF01C"},  // X621 is not a multi-professional code
      {"4", {"X623"}, "WF02C"},
      {"2", {}, "WF01A"},  // every other kind takes the last row of the table
      {"2", {"X622"}, "WF02A"},
      {"01", {}, "WF01A"},
      {"", {"x622"}, "WF01A"},  // codes compare exactly
  };
  HrgStep step({});
  for (const Case& c : cases) {
    const std::string expected =
        std::string(R"({"Success":false,"HRG":")") + c.hrg + R"(","GroupingMethodFlag":"O"})";
    EXPECT_EQ(step.Run(MakeRecord({{"FIRSTATT", c.first_attendance}}, {{"Procedure", c.procedures}})),
              expected)
        << c.first_attendance;
  }
  // Without "FIRSTATT" or "Procedure" at all.
  EXPECT_EQ(step.Run(DataRecord()), R"({"Success":false,"HRG":"WF01A","GroupingMethodFlag":"O"})");
}

TEST(OutpatientHrgLogicTest, AnEpisodeWithErrorsIsUngroupable) {
  HrgStep step({});
  DataRecord episode = MakeRecord({{"FIRSTATT", "1"}, {"ProcHRG", "BZ84A"}});
  episode.AddError(ErrorRecord::Make("SEX", "7", kMsgInvalid, kSectionEpisode));
  EXPECT_EQ(step.Run(episode),
            R"({"Success":false,"Errors":[{"Field":"SEX","Message":"is invalid","Value":"7","Index":""}],)"
            R"("HRG":"UZ01Z","GroupingMethodFlag":"U"})");
}

TEST(OutpatientHrgLogicTest, ProcedureHrgWinsOverEveryOtherRule) {
  HrgStep step({TriggerRow("Core5", "Default", "0", "WF01Z")});
  EXPECT_EQ(step.Run(MakeRecord({{"FIRSTATT", "1"}, {"ProcHRG", "BZ84A"}}, {{"Procedure", {"X622"}}})),
            R"({"Success":false,"HRG":"BZ84A","GroupingMethodFlag":"P"})");
  // An empty "ProcHRG" is no procedure HRG.
  EXPECT_EQ(step.Run(MakeRecord({{"FIRSTATT", "1"}, {"ProcHRG", ""}})),
            R"({"Success":false,"HRG":"WF01Z","GroupingMethodFlag":"G"})");
}

TEST(OutpatientHrgLogicTest, X62CodeHighestInTheHierarchyIsTriedAgainstCore1) {
  HrgStep step({TriggerRow("Core1", "OPCS", "X621", "WH01A"),
                TriggerRow("Core1", "OPCS", "X623", "WH03A"),
                TriggerRow("Core1", "OPCS", "X627", "WH07A"),
                TriggerRow("Core1", "OPCS", "X628", "WH08A"),
                TriggerRow("Core1", "OPCS", "X629", "UZ01Z", "UZ05"),
                TriggerRow("Core1", "OPCS", "X626", "WH06A", "U05"),
                TriggerRow("Core1", "OPCS", "C863", "BZ84A")},
               {"ProcHier,X621,5", "ProcHier,X623,7", "ProcHier,X627,7", "ProcHier,X628,-1",
                "ProcHier,X629,1", "ProcHier,X626,1", "ProcHier,C863,20"});
  struct Case {
    StringList procedures;
    const char* expected;
  } cases[] = {
      {{"X621", "X623"}, R"({"Success":false,"HRG":"WH03A","GroupingMethodFlag":"P"})"},
      // Ties go to the earliest; codes outside "X62" (C863) are never looked at here.
      {{"C863", "X627", "X623"}, R"({"Success":false,"HRG":"WH07A","GroupingMethodFlag":"P"})"},
      // X624 is not in the hierarchy and X628 has a negative value: neither is taken.
      {{"X624", "X628", "X621"}, R"({"Success":false,"HRG":"WH01A","GroupingMethodFlag":"P"})"},
      {{"X628"}, R"({"Success":false,"HRG":"WF01B","GroupingMethodFlag":"O"})"},
      // A chapter U entry records its error code.
      {{"X629"}, R"({"Success":false,"HRG":"UZ01Z","GroupingMethodFlag":"P"}|UZ05)"},
      // Only error codes beginning with "UZ" are recorded.
      {{"X626"}, R"({"Success":false,"HRG":"WH06A","GroupingMethodFlag":"P"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(step.Run(MakeRecord({{"FIRSTATT", "1"}}, {{"Procedure", c.procedures}})), c.expected)
        << c.procedures.size();
  }
}

TEST(OutpatientHrgLogicTest, X62CodeWithoutASelectionFallsThroughToTheDefaultRules) {
  HrgStep step({TriggerRow("Core1", "OPCS", "X623", "WH03A", "", "NEVER"),
                TriggerRow("Core5", "Default", "0", "WF01Z", "", "DIRECT")},
               {"ProcHier,X623,7", "Direct,812,1"},
               {"NEVER,DataItemInList,SEX,,,,Site", "DIRECT,DataItemInList,TRETSPEF,,,,Direct"});
  EXPECT_EQ(step.Run(MakeRecord({{"FIRSTATT", "3"}, {"TRETSPEF", "812"}}, {{"Procedure", {"X623"}}})),
            R"({"Success":false,"HRG":"WF01Z","GroupingMethodFlag":"G"})");
  // When "Core5" selects nothing either, the attendance table decides.
  EXPECT_EQ(step.Run(MakeRecord({{"FIRSTATT", "3"}, {"TRETSPEF", "300"}}, {{"Procedure", {"X623"}}})),
            R"({"Success":false,"HRG":"WF02D","GroupingMethodFlag":"O"})");
}

TEST(OutpatientHrgLogicTest, UnpreparedDoesNothing) {
  OutpatientHrgLogic logic;
  DataRecord episode = MakeRecord({{"FIRSTATT", "1"}});
  logic.Run(episode);
  EXPECT_EQ(EpisodeJson(episode, kOutputs), R"({"Success":false})");

  for (const char* missing : {"Core1,OPCS", "Core5,Default"}) {
    testing::TableRows rows = testing::NacRows();
    rows.triggers.erase(std::remove_if(rows.triggers.begin(), rows.triggers.end(),
                                       [&](const std::string& row) {
                                         return row.compare(0, std::strlen(missing), missing) == 0;
                                       }),
                        rows.triggers.end());
    ReferenceData data;
    testing::LoadTables(rows, &data);
    AttributeLists attributes;
    ASSERT_TRUE(attributes.Build(data));
    EXPECT_FALSE(logic.Prepare(data, &attributes)) << missing;
  }
  testing::TableRows rows = testing::NacRows();
  rows.lists = {"Approach,Y532,1", "Site,Z942,1"};
  ReferenceData data;
  testing::LoadTables(rows, &data);
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(data));
  EXPECT_FALSE(logic.Prepare(data, &attributes)) << "ProcHier";
}

}  // namespace
}  // namespace tessel
