#include "refdata/trigger_prefetch.h"

#include <string>

#include <gtest/gtest.h>

#include "record/item_names.h"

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

// The clause round reads the episode's codes that a clause covers, in lists of any size, and
// leaves the lists and the episode as they were.
TEST(TriggerPrefetchTest, TheClauseRoundReadsTheEpisodeAndChangesNothing) {
  CodeList large;
  for (int i = 0; i < 2000; ++i) large.emplace("C" + std::to_string(i), i);
  CodeList small;
  small.emplace("C1", 1);
  Rule rule;
  const CodeList* const lists[] = {&large, &small, nullptr};
  for (const CodeList* list : lists) {
    RuleClause on_list;
    on_list.type = RuleType::kDataItemInList;
    on_list.data_item = "Diagnosis";
    on_list.item_id = item::Diagnosis;
    on_list.list = list;
    on_list.from = 2;
    on_list.to = 99;
    RuleClause on_item = on_list;
    on_item.data_item = "CLASSPAT";
    on_item.item_id = item::CLASSPAT;
    RuleClause by_name = on_list;
    by_name.item_id = kNoItemId;
    rule.clauses.insert(rule.clauses.end(), {on_list, on_item, by_name});
  }
  TriggerCodeTable table;
  AppendTriggerRow(table["A01"], &rule, TriggerEntry{"AA01A", "", &rule, 1});

  DataRecord episode;
  episode.lists["Diagnosis"] = {"A01", "C1", "", "C1999", "C1234567890"};
  episode.items["CLASSPAT"] = "C7";
  TriggerPrefetch prefetch;
  prefetch.Find(&table, "A01");
  prefetch.PrefetchClauseCodes(episode);
  prefetch.PrefetchClauseCodes(DataRecord());
  TriggerPrefetch().PrefetchClauseCodes(episode);

  EXPECT_EQ(large.size(), 2000u);
  EXPECT_EQ(large.find("C1999")->second, 1999);
  EXPECT_EQ(large.find("C1234567890"), large.end());
  EXPECT_EQ(episode.List(item::Diagnosis).size(), 5u);
  EXPECT_EQ(episode.Item(item::CLASSPAT), "C7");
}

}  // namespace
}  // namespace tessel
