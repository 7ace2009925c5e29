#include "refdata/core1_procedure_logic.h"

#include <string>

#include <gtest/gtest.h>

#include "record/message_table.h"
#include "support/table_fixture.h"

namespace tessel {
namespace {

using testing::LoadTables;
using testing::TableRows;

// Hierarchy: A011 3, B021 5, C031 5, E051 4, E061 4, G071 4, H081 4, Z001 0, N001 -1, and M001
// whose cell is not a number (-1).
TableRows ProcedureRows() {
  TableRows rows;
  rows.lists = {"Approach,Y761,1", "Site,Z942,1",    "ProcHier,A011,3", "ProcHier,B021,5",
                "ProcHier,C031,5", "ProcHier,E051,4", "ProcHier,E061,4", "ProcHier,G071,4",
                "ProcHier,H081,4", "ProcHier,Z001,0", "ProcHier,N001,-1", "ProcHier,M001,x",
                "BList,B021,1",    "NoCodes,QQQQ,1"};
  rows.rules = {testing::kTrueRuleRow, "OTHER_B,DataItemInList,Procedure,1,99,0,BList",
                "NEVER,DataItemInList,Procedure,1,99,0,NoCodes"};
  rows.triggers = {
      // In DGVP mode the dominant B021 does not count for OTHER_B: a second B021 is needed.
      "Core1,OPCS,B021,OTHER_B,FZ11A,,TRUE,", "Core1,OPCS,B021,TRUE,FZ11B,,TRUE,",
      "Core1,OPCS,A011,TRUE,FZ12A,,TRUE,",    "Core1,OPCS,Z001,TRUE,FZ13A,,TRUE,",
      "Core1,OPCS,E051,TRUE,FZ99Z,,TRUE,UZ05", "Core1,OPCS,E061,TRUE,UZ01Z,,TRUE,UZ06",
      "Core1,OPCS,H081,NEVER,FZ14A,,TRUE,",
  };
  return rows;
}

class Core1ProcedureLogicTest : public ::testing::Test {
 protected:
  Core1ProcedureLogicTest() {
    LoadTables(ProcedureRows(), &data_);
    EXPECT_TRUE(attributes_.Build(data_));
    EXPECT_TRUE(logic_.Prepare(data_, &attributes_));
  }

  ReferenceData data_;
  AttributeLists attributes_;
  Core1ProcedureLogic logic_;
};

TEST_F(Core1ProcedureLogicTest, DominantIsTheEarliestHighestHierarchy) {
  struct Case {
    const char* name;
    StringList codes;
    int expected;  // -1: none chosen
  };
  const Case cases[] = {
      {"A3, B5, C5", {"A011", "B021", "C031"}, 1},
      {"highest last", {"A011", "Z001", "C031"}, 2},
      {"hierarchy 0 can win", {"X", "Z001"}, 1},
      {"negative hierarchy never wins", {"N001"}, -1},
      {"unreadable hierarchy never wins", {"M001", "X"}, -1},
      {"unknown and blank codes", {"", "X"}, -1},
      {"empty list", {}, -1},
  };
  for (const Case& c : cases) {
    std::size_t index = 99;
    const bool found = logic_.FindDominant(c.codes, &index);
    EXPECT_EQ(found, c.expected >= 0) << c.name;
    if (found) {
      EXPECT_EQ(index, static_cast<std::size_t>(c.expected)) << c.name;
    }
  }
}

TEST_F(Core1ProcedureLogicTest, PublishesTheDominantProcedureAndItsHrg) {
  DataRecord record;
  record.lists["Procedure"] = {"A011", "B021", "C031"};
  record.SetItem("ProcHRG", "OLD");
  EXPECT_TRUE(logic_.Run(record));
  EXPECT_EQ(record.ItemText("DGVP"), "B021");
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");
  EXPECT_EQ(record.ItemText("ProcHRG"), "FZ11B");
  EXPECT_TRUE(record.errors.empty());
}

TEST_F(Core1ProcedureLogicTest, RulesPassOverTheDominantCodeOnce) {
  DataRecord twice;
  twice.lists["Procedure"] = {"B021", "A011", "B021"};
  EXPECT_TRUE(logic_.Run(twice));
  EXPECT_EQ(twice.ItemText("GateTriggerPos"), "0");
  EXPECT_EQ(twice.ItemText("ProcHRG"), "FZ11A");
}

TEST_F(Core1ProcedureLogicTest, ProcedureErrorsFollowTheErrorCode) {
  struct Case {
    const char* code;
    const char* hrg;
    int32_t message;
    const char* text;
  };
  const Case cases[] = {
      // UZ05 is reported even though its HRG is not in chapter U.
      {"E051", "FZ99Z", kMsgUZ05, "UZ05 - Invalid procedure for Casemix grouping purposes"},
      {"E061", "UZ01Z", kMsgUZ06, "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
  };
  for (const Case& c : cases) {
    DataRecord record;
    record.lists["Procedure"] = {"X", "A011", c.code};
    EXPECT_TRUE(logic_.Run(record)) << c.code;
    EXPECT_EQ(record.ItemText("ProcHRG"), c.hrg) << c.code;
    ASSERT_EQ(record.errors.size(), 1u) << c.code;
    const ErrorRecord& error = record.errors[0];
    EXPECT_EQ(error.field, "Procedure");
    EXPECT_EQ(error.value, c.code);
    EXPECT_EQ(error.index, "2");
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.section, kSectionEpisode);
    EXPECT_STREQ(MessageText(error.message), c.text);
  }
}

TEST_F(Core1ProcedureLogicTest, NoProcedureInTheHierarchyWritesNothing) {
  DataRecord record;
  record.lists["Procedure"] = {"X", "", "N001"};
  EXPECT_FALSE(logic_.Run(record));
  EXPECT_TRUE(record.items.empty());

  DataRecord absent;
  EXPECT_FALSE(logic_.Run(absent));
  EXPECT_TRUE(absent.HasList("Procedure"));
  EXPECT_TRUE(absent.items.empty());
}

TEST_F(Core1ProcedureLogicTest, UnknownOrUnselectedDominantSetsOnlyTheGate) {
  for (const char* code : {"G071", "H081"}) {
    DataRecord record;
    record.lists["Procedure"] = {"A011", code};
    EXPECT_FALSE(logic_.Run(record)) << code;
    EXPECT_EQ(record.ItemText("DGVP"), code);
    EXPECT_EQ(record.ItemText("GateTriggerPos"), "1");
    EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
    EXPECT_FALSE(record.HasItem("ProcHRG")) << code;
  }
}

TEST(Core1ProcedurePrepareTest, NeedsBindingHierarchyAndAttributeLists) {
  TableRows rows = ProcedureRows();
  ReferenceData data;
  LoadTables(rows, &data);
  AttributeLists unbuilt;
  Core1ProcedureLogic logic;
  EXPECT_FALSE(logic.Prepare(data, &unbuilt));
  DataRecord record;
  record.lists["Procedure"] = {"A011"};
  EXPECT_FALSE(logic.Run(record));
  EXPECT_TRUE(record.items.empty());

  TableRows no_hierarchy = rows;
  no_hierarchy.lists = {"Approach,Y761,1", "Site,Z942,1", "BList,B021,1", "NoCodes,QQQQ,1"};
  ReferenceData without_hierarchy;
  LoadTables(no_hierarchy, &without_hierarchy);
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(without_hierarchy));
  EXPECT_FALSE(logic.Prepare(without_hierarchy, &attributes));
  EXPECT_FALSE(logic.IsPrepared());
}

}  // namespace
}  // namespace tessel
