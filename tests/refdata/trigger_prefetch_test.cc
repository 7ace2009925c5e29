#include "refdata/trigger_prefetch.h"

#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

// The rounds read only what the lists hold, and leave them as they were: a table or code that
// is absent, a code without groups, groups without a rule or entries, a null list, and more
// lists than are kept.
TEST(TriggerPrefetchTest, ReadsOnlyWhatTheListsHoldAndChangesNothing) {
  Rule rule;
  rule.name = "R";
  rule.clauses.resize(2);
  const Rule no_clauses;
  TriggerCodeTable table;
  table["A01"];
  AppendTriggerRow(table["B02"], nullptr, TriggerEntry{"AA01A", "", nullptr, 1});
  AppendTriggerRow(table["B02"], &rule, TriggerEntry{"AA02A", "", &rule, 2});
  AppendTriggerRow(table["B02"], nullptr, TriggerEntry{"AA03A", "", &rule, 3});
  table["C03"].push_back(TriggerGroup{&rule, {}});
  AppendTriggerRow(table["C03"], &no_clauses, TriggerEntry{"AA04A", "", &no_clauses, 4});

  TriggerPrefetch prefetch;
  prefetch.Find(nullptr, "B02");
  prefetch.Find(&table, "Z99");
  prefetch.Keep(nullptr);
  for (int round = 0; round < 10; ++round) {
    for (const char* code : {"A01", "B02", "C03"}) prefetch.Find(&table, code);
    prefetch.Keep(&table.at("B02"));
  }
  prefetch.PrefetchFirstGroups();
  prefetch.PrefetchFirstRules();
  TriggerPrefetch none;
  none.PrefetchFirstGroups();
  none.PrefetchFirstRules();

  EXPECT_EQ(table.size(), 3u);
  EXPECT_TRUE(table.at("A01").empty());
  const GroupList& groups = table.at("B02");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].rule, nullptr);
  EXPECT_EQ(groups[1].rule, &rule);
  EXPECT_EQ(groups[1].entries.front().hrg, "AA02A");
  EXPECT_EQ(groups[2].entries.front().row, 3u);
  EXPECT_TRUE(table.at("C03").front().entries.empty());
  EXPECT_EQ(rule.clauses.size(), 2u);
}

}  // namespace
}  // namespace tessel
