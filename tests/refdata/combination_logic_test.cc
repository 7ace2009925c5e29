#include "refdata/combination_logic.h"

#include <string>

#include <gtest/gtest.h>

#include "refdata/rule_store_builder.h"

namespace tessel {
namespace {

using testing::Episode;
using testing::RuleStoreBuilder;

// Combination rows are added by each test before Combine runs, which prepares the steps on the
// store of every row written so far.
class CombinationLogicTest : public ::testing::Test {
 protected:
  CombinationLogicTest() {
    store_.AddList("B", {{"B02", 1}});
    store_.AddList("C", {{"C03", 1}});
    store_.AddList("Sites", {{"Z943", 1}});
    store_.AddRule("Yes", {store_.Clause("True", "Default", "")});
    store_.AddRule("No", {store_.Clause("DataItemInList", "Diagnosis", "B")});
    store_.AddRule("HasB", {store_.Clause("DataItemInList", "Procedure", "B")});
    store_.AddRule("HasC", {store_.Clause("DataItemInList", "Procedure", "C")});
    store_.AddRule("SiteAfter",
                   {store_.Clause("RelDataItemInList", "Procedure", "Sites")});
    Prepare();
  }

  void Prepare() {
    EXPECT_TRUE(attributes_.Build(store_.data()));
    EXPECT_TRUE(deleter_.Prepare(store_.data()));
    EXPECT_TRUE(combiner_.Prepare(store_.data(), &attributes_, &deleter_));
  }

  StringList Combine(StringList codes) {
    Prepare();
    DataRecord record = Episode({{"Procedure", codes}});
    EXPECT_TRUE(combiner_.Run(record));
    EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
    return record.lists["Procedure"];
  }

  RuleStoreBuilder store_;
  AttributeLists attributes_;
  CodeDeleteLogic deleter_;
  CombinationLogic combiner_;
};

TEST_F(CombinationLogicTest, ReplacesTheCodeAndBlanksWhatItsRuleUsed) {
  store_.AddCombination("A01", "HasB", "AB99");
  EXPECT_EQ(Combine({"A01", "B02"}), (StringList{"AB99", ""}));
  EXPECT_EQ(Combine({"A01", "C03"}), (StringList{"A01", "C03"}));
  // The trigger position points at the code being combined.
  store_.AddCombination("D04", "SiteAfter", "DZ99");
  EXPECT_EQ(Combine({"X", "D04", "Z942", "Z943", "E05"}),
            (StringList{"X", "DZ99", "Z942", "", "E05"}));
}

TEST_F(CombinationLogicTest, OnlyTheFirstHoldingEntryApplies) {
  store_.AddCombination("A01", "HasC", "AC99");
  store_.AddCombination("A01", "No", "AN99");
  store_.AddCombination("A01", "HasB", "AB99");
  store_.AddCombination("A01", "Yes", "AY99");
  EXPECT_EQ(Combine({"A01", "B02", "C03"}), (StringList{"AC99", "B02", ""}));
  EXPECT_EQ(Combine({"A01", "B02"}), (StringList{"AB99", ""}));
  EXPECT_EQ(Combine({"A01"}), (StringList{"AY99"}));
}

TEST_F(CombinationLogicTest, RuleUsingNoCodeReplacesAndBlanksNothing) {
  store_.AddCombination("A01", "Yes", "AY99");
  EXPECT_EQ(Combine({"B02", "A01", "Z942"}), (StringList{"B02", "AY99", "Z942"}));
  EXPECT_EQ(Combine({"A01", "A01"}), (StringList{"AY99", "AY99"}));
}

TEST_F(CombinationLogicTest, CodesAreLookedAtWithTheirCurrentText) {
  // A01 combines with B02; B02 on its own would combine with C03, but it is blanked first.
  store_.AddCombination("A01", "HasB", "AB99");
  store_.AddCombination("B02", "HasC", "BC99");
  EXPECT_EQ(Combine({"A01", "B02", "C03"}), (StringList{"AB99", "", "C03"}));
  // A combined code is not combined again, even when it has rows of its own.
  store_.AddCombination("AB99", "Yes", "ZZ99");
  EXPECT_EQ(Combine({"A01", "B02"}), (StringList{"AB99", ""}));
  // A blanked code is looked up as the empty text, which the table reader never files a row
  // for: it stays blank.
  store_.AddCombination("", "Yes", "EMPTY");
  EXPECT_EQ(Combine({"A01", "B02"}), (StringList{"AB99", ""}));
}

TEST_F(CombinationLogicTest, ACodeItsOwnRuleMarksStillEndsReplaced) {
  store_.AddList("AandB", {{"A01", 1}, {"B02", 1}});
  store_.AddRule("HasAB", {store_.Clause("DataItemInList", "Procedure", "AandB")});
  store_.AddCombination("A01", "HasAB", "AB99");
  EXPECT_EQ(Combine({"A01", "B02"}), (StringList{"AB99", ""}));
}

TEST_F(CombinationLogicTest, AbsentProcedureListIsCreatedEmpty) {
  DataRecord record;
  EXPECT_TRUE(combiner_.Run(record));
  ASSERT_TRUE(record.HasList("Procedure"));
  EXPECT_TRUE(record.lists["Procedure"].empty());
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_FALSE(record.HasItem("GateTriggerPos"));
}

TEST_F(CombinationLogicTest, UnpreparedChangesNothing) {
  store_.AddCombination("A01", "Yes", "AY99");
  CombinationLogic unprepared;
  DataRecord record = Episode({{"Procedure", {"A01"}}});
  EXPECT_FALSE(unprepared.Run(record));
  EXPECT_EQ(record.lists["Procedure"], (StringList{"A01"}));
  EXPECT_FALSE(record.HasItem("GateTriggerField"));

  store_.DropList("Site");
  EXPECT_FALSE(unprepared.Prepare(store_.data(), &attributes_, &deleter_));
  EXPECT_FALSE(unprepared.Run(record));
}

}  // namespace
}  // namespace tessel
