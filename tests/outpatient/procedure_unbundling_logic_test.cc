#include "outpatient/procedure_unbundling_logic.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "outpatient_test_util.h"
#include "refdata/code_delete_logic.h"
#include "refdata/rule_evaluator.h"

namespace tessel {
namespace {

using testing::ErrorsJson;
using testing::ListJson;
using testing::MakeRecord;
using testing::TriggerRow;

// A prepared unbundling step over tables built from `rows`.
class Unbundling {
 public:
  explicit Unbundling(const testing::TableRows& rows) {
    testing::LoadTables(rows, &data_);
    EXPECT_TRUE(deleter_.Prepare(data_));
    EXPECT_TRUE(attributes_.Build(data_));
    prepared_ = logic_.Prepare(data_, &attributes_, &deleter_);
  }
  bool prepared() const { return prepared_; }
  bool Run(DataRecord& episode) const { return logic_.Run(episode); }

 private:
  ReferenceData data_;
  CodeDeleteLogic deleter_;
  AttributeLists attributes_;
  ProcedureUnbundlingLogic logic_;
  bool prepared_ = false;
};

testing::TableRows RowsWith(std::initializer_list<std::string> triggers) {
  testing::TableRows rows = testing::NacRows();
  rows.triggers.insert(rows.triggers.end(), triggers.begin(), triggers.end());
  return rows;
}

TEST(ProcedureUnbundlingLogicTest, PreparesOnlyWithAllNineTables) {
  for (const char* missing : ProcedureUnbundlingLogic::kTableNames) {
    testing::TableRows rows = testing::NacRows();
    const std::string prefix = std::string(missing) + ",";
    rows.triggers.erase(std::remove_if(rows.triggers.begin(), rows.triggers.end(),
                                       [&](const std::string& row) {
                                         return row.compare(0, prefix.size(), prefix) == 0;
                                       }),
                        rows.triggers.end());
    Unbundling unbundling(rows);
    EXPECT_FALSE(unbundling.prepared()) << missing;
    // Unprepared, every episode is ungroupable and nothing is written.
    DataRecord episode = MakeRecord({}, {{"Procedure", {"X352"}}});
    EXPECT_FALSE(unbundling.Run(episode)) << missing;
    EXPECT_EQ(ListJson(episode, "UnbundledHRG"), "absent") << missing;
  }
  EXPECT_TRUE(Unbundling(testing::NacRows()).prepared());
}

TEST(ProcedureUnbundlingLogicTest, PrepareNeedsBuiltAttributeListsAndDeletion) {
  ReferenceData data;
  testing::LoadTables(testing::NacRows(), &data);
  CodeDeleteLogic deleter;
  ASSERT_TRUE(deleter.Prepare(data));
  AttributeLists unbuilt;
  ProcedureUnbundlingLogic logic;
  EXPECT_FALSE(logic.Prepare(data, &unbuilt, &deleter));
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(data));
  EXPECT_FALSE(logic.Prepare(data, &attributes, nullptr));
  EXPECT_TRUE(logic.Prepare(data, &attributes, &deleter));
}

TEST(ProcedureUnbundlingLogicTest, NoProceduresGivesNothing) {
  Unbundling unbundling(testing::NacRows());
  DataRecord episode;
  EXPECT_TRUE(unbundling.Run(episode));
  EXPECT_EQ(ListJson(episode, "Procedure"), "[]");
  EXPECT_EQ(ListJson(episode, "UnbundledHRG"), "absent");
  EXPECT_EQ(episode.ItemText("GateTriggerField"), "Procedure");
}

TEST(ProcedureUnbundlingLogicTest, TablesAreOneSequenceAndEachCodeGivesOneHrg) {
  // A101 is in the first and the last table: only the first counts. B202's first table
  // selects nothing (its rule fails), so a later table gives its HRG. C303 is in no table.
  testing::TableRows rows = RowsWith({
      TriggerRow("Uassess", "OPCS", "A101", "VC40Z"),
      TriggerRow("URenal", "OPCS", "A101", "LE01A"),
      TriggerRow("UChem1", "OPCS", "B202", "SB12Z", "", "NEVER"),
      TriggerRow("URadiot2", "OPCS", "B202", "SC21Z"),
  });
  rows.rules.push_back("NEVER,DataItemInList,SEX,,,,Site");
  Unbundling unbundling(rows);
  ASSERT_TRUE(unbundling.prepared());
  DataRecord episode = MakeRecord({}, {{"Procedure", {"A101", "C303", "B202", "A101"}}});
  EXPECT_TRUE(unbundling.Run(episode));
  EXPECT_EQ(ListJson(episode, "UnbundledHRG"), R"(["VC40Z","SC21Z","VC40Z"])");
  // Matched codes are blanked where they stood; the unmatched one stays.
  EXPECT_EQ(ListJson(episode, "Procedure"), R"(["","C303","",""])");
  EXPECT_EQ(episode.ItemText("GateTriggerPos"), "3");
}

TEST(ProcedureUnbundlingLogicTest, RehabilitationHrgCarriesItsDayCount) {
  struct Case {
    const char* days;  // nullptr: absent
    const char* expected;
  } cases[] = {{nullptr, R"(["VC04Z*1","LE01A"])"},
               {"0", R"(["VC04Z*1","LE01A"])"},
               {"", R"(["VC04Z*1","LE01A"])"},
               {"12", R"(["VC04Z*12","LE01A"])"},
               {" 7x", R"(["VC04Z* 7x","LE01A"])"}};
  Unbundling unbundling(RowsWith({TriggerRow("Urehab", "OPCS", "U501", "VC04Z"),
                                  TriggerRow("URenal", "OPCS", "X401", "LE01A")}));
  for (const Case& c : cases) {
    DataRecord episode = MakeRecord({}, {{"Procedure", {"U501", "X401"}}});
    if (c.days) episode.SetItem("REHABILITATIONDAYS", c.days);
    EXPECT_TRUE(unbundling.Run(episode));
    EXPECT_EQ(ListJson(episode, "UnbundledHRG"), c.expected) << (c.days ? c.days : "absent");
  }
}

TEST(ProcedureUnbundlingLogicTest, ErrorEntriesMakeTheEpisodeUngroupable) {
  struct Case {
    const char* error_code;
    const char* errors;
  } cases[] = {
      {"UZ05",
       R"([{"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping purposes","Value":"U549","Index":"1"}])"},
      {"UZ06",
       R"([{"Field":"Procedure","Message":"UZ06 - Poorly coded procedure for Casemix grouping purposes","Value":"U549","Index":"1"}])"},
      {"UZ01", "[]"},
      {"", "[]"},
  };
  for (const Case& c : cases) {
    Unbundling unbundling(RowsWith({TriggerRow("UChem1", "OPCS", "X352", "SB12Z"),
                                    TriggerRow("UDrugs", "OPCS", "U549", "UZ01Z", c.error_code)}));
    DataRecord episode = MakeRecord({}, {{"Procedure", {"X352", "U549"}}});
    EXPECT_FALSE(unbundling.Run(episode)) << c.error_code;
    EXPECT_EQ(ErrorsJson(episode), c.errors) << c.error_code;
    EXPECT_EQ(ListJson(episode, "UnbundledHRG"), R"(["SB12Z","UZ01Z"])") << c.error_code;
  }
}

TEST(ProcedureUnbundlingLogicTest, DeletionTakesTheAttributeCodesAndSkipsBlankedCodes) {
  // Y532 (approach) and Z942 (site) qualify X352, so they go with it; the second X352 stands
  // after an unrelated code and is matched on its own.
  Unbundling unbundling(RowsWith({TriggerRow("UChem1", "OPCS", "X352", "SB12Z"),
                                  TriggerRow("URad", "OPCS", "Y532", "RD01A")}));
  DataRecord episode =
      MakeRecord({}, {{"Procedure", {"X352", "Y532", "Z942", "C303", "X352", ""}}});
  EXPECT_TRUE(unbundling.Run(episode));
  EXPECT_EQ(ListJson(episode, "Procedure"), R"(["","","","C303","",""])");
  // The approach code was blanked with X352 before its turn, so it triggers nothing.
  EXPECT_EQ(ListJson(episode, "UnbundledHRG"), R"(["SB12Z","SB12Z"])");
}

TEST(ProcedureUnbundlingLogicTest, CombinedCodesAreKeptInTheOriginalProcedures) {
  Unbundling unbundling(RowsWith({TriggerRow("UChem2", "OPCS", "X712+X713", "SB15Z"),
                                  TriggerRow("UChem1", "OPCS", "X352", "SB12Z")}));
  DataRecord episode =
      MakeRecord({}, {{"Procedure", {"X712+X713", "X352"}}, {"ProcedureOld", {"X712", "X352"}}});
  EXPECT_TRUE(unbundling.Run(episode));
  EXPECT_EQ(ListJson(episode, "ProcedureOld"), R"(["X712","X352","X712+X713"])");
  EXPECT_EQ(ListJson(episode, "UnbundledHRG"), R"(["SB15Z","SB12Z"])");
}

}  // namespace
}  // namespace tessel
