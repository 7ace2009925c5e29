#include "refdata/trigger_selector.h"

#include <string>

#include <gtest/gtest.h>

#include "refdata/rule_store_builder.h"

namespace tessel {
namespace {

using testing::Episode;
using testing::RuleStoreBuilder;

// Rules "Yes" (a clause that always holds) and "No" (a clause on an absent item), and "HasB"
// that holds when the procedures include B02.
class TriggerSelectorTest : public ::testing::Test {
 protected:
  TriggerSelectorTest() {
    store_.AddList("B", {{"B02", 1}});
    store_.AddRule("Yes", {store_.Clause("True", "Default", "")});
    store_.AddRule("No", {store_.Clause("DataItemInList", "Diagnosis", "B")});
    store_.AddRule("HasB", {store_.Clause("DataItemInList", "Procedure", "B")});
    EXPECT_TRUE(attributes_.Build(store_.data()));
  }

  // The output HRG selected for `code`, or "-" when nothing is selected.
  std::string Select(const std::string& code, DataRecord& record) {
    const TriggerCodeTable* table = store_.data().FindTriggerTable("Logic", "OPCS");
    TriggerMatch match = SelectTriggerFor(table, code, record, attributes_, false);
    if (!match) {
      EXPECT_EQ(match.group, nullptr);
      return "-";
    }
    EXPECT_NE(match.group, nullptr);
    return match.entry->hrg;
  }

  void Row(const std::string& code, const std::string& group_rule, const std::string& entry_rule,
           const std::string& hrg) {
    store_.AddTrigger("Logic", "OPCS", code, group_rule, entry_rule, hrg);
  }

  RuleStoreBuilder store_;
  AttributeLists attributes_;
};

TEST_F(TriggerSelectorTest, FirstHoldingGroupAndEntryWin) {
  Row("A01", "Yes", "No", "AA01A");
  Row("A01", "Yes", "HasB", "AA02A");
  Row("A01", "Yes", "Yes", "AA03A");
  Row("A01", "HasB", "Yes", "AA04A");
  DataRecord record = Episode({{"Procedure", {"A01", "B02"}}});
  EXPECT_EQ(Select("A01", record), "AA02A");
}

TEST_F(TriggerSelectorTest, GroupWithoutAHoldingEntryIsSkipped) {
  Row("A01", "Yes", "No", "AA01A");
  Row("A01", "HasB", "No", "AA02A");
  Row("A01", "HasB", "Yes", "AA03A");
  Row("A01", "Yes", "Yes", "AA04A");
  DataRecord with_b = Episode({{"Procedure", {"A01", "B02"}}});
  EXPECT_EQ(Select("A01", with_b), "AA03A");
  // Without B02 the second group's rule fails and the third group is reached.
  DataRecord without_b = Episode({{"Procedure", {"A01"}}});
  EXPECT_EQ(Select("A01", without_b), "AA04A");
}

TEST_F(TriggerSelectorTest, NothingSelected) {
  Row("A01", "No", "Yes", "AA01A");
  Row("A01", "Yes", "No", "AA02A");
  DataRecord record = Episode({{"Procedure", {"A01"}}});
  EXPECT_EQ(Select("A01", record), "-");
  EXPECT_EQ(Select("Z99", record), "-");

  // A missing rule never holds, for a group and for an entry alike. The loaders refuse a row
  // naming a rule the rule file lacks, so the rules are taken from copies of a loaded group.
  Row("C03", "Yes", "Yes", "CC01A");
  const GroupList* loaded = store_.data().FindTriggerGroups("Logic", "OPCS", "C03");
  ASSERT_NE(loaded, nullptr);
  GroupList without_group_rule = *loaded;
  without_group_rule[0].rule = nullptr;
  GroupList without_entry_rule = *loaded;
  without_entry_rule[0].entries[0].rule = nullptr;
  EXPECT_EQ(Select("C03", record), "CC01A");
  EXPECT_FALSE(SelectTrigger(without_group_rule, record, attributes_, false));
  EXPECT_FALSE(SelectTrigger(without_entry_rule, record, attributes_, false));

  EXPECT_FALSE(SelectTrigger(GroupList{}, record, attributes_, false));
  EXPECT_FALSE(SelectTriggerFor(nullptr, "A01", record, attributes_, false));
  EXPECT_EQ(FindTriggerGroups(nullptr, "A01"), nullptr);
}

TEST_F(TriggerSelectorTest, MatchPointsIntoTheStore) {
  Row("A01", "No", "Yes", "AA01A");
  Row("A01", "HasB", "Yes", "AA02A");
  const TriggerCodeTable* table = store_.data().FindTriggerTable("Logic", "OPCS");
  const GroupList* groups = FindTriggerGroups(table, "A01");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->size(), 2u);
  DataRecord record = Episode({{"Procedure", {"A01", "B02"}}});
  TriggerMatch match = SelectTrigger(*groups, record, attributes_, false);
  EXPECT_EQ(match.group, &(*groups)[1]);
  EXPECT_EQ(match.entry, &(*groups)[1].entries[0]);
}

TEST_F(TriggerSelectorTest, DgvpModeReachesTheRules) {
  Row("B02", "Yes", "HasB", "BB01A");
  Row("B02", "Yes", "Yes", "BB02A");
  const TriggerCodeTable* table = store_.data().FindTriggerTable("Logic", "OPCS");
  DataRecord record = Episode({{"Procedure", {"B02"}}}, {{"DGVP", "B02"}});
  EXPECT_EQ(SelectTriggerFor(table, "B02", record, attributes_, false).entry->hrg, "BB01A");
  EXPECT_EQ(SelectTriggerFor(table, "B02", record, attributes_, true).entry->hrg, "BB02A");
}

TEST(SetGateTriggerTest, SetsFieldAndDecimalPosition) {
  DataRecord record = Episode({}, {{"GateTriggerField", "Diagnosis"}, {"GateTriggerPos", "0"}});
  SetGateTrigger(record, "Procedure", 12);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "Procedure");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "12");
  SetGateTrigger(record, "HRG", 0);
  EXPECT_EQ(record.ItemText("GateTriggerField"), "HRG");
  EXPECT_EQ(record.ItemText("GateTriggerPos"), "0");
}

}  // namespace
}  // namespace tessel
