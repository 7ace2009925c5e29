#include "refdata/rule_evaluator.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refdata/rule_store_builder.h"

namespace tessel {
namespace {

using testing::ClauseRow;
using testing::Episode;
using testing::RuleStoreBuilder;

class RuleEvaluatorTest : public ::testing::Test {
 protected:
  RuleEvaluatorTest() {
    store_.AddList("Main", {{"A01", 1}, {"B02", 1}, {"C03", 1}});
    // Nest values: a main code starts the nest with 1; sites and approaches add 2 and 3.
    store_.AddList("Nest", {{"A01", 1}, {"B02", 1}, {"Z942", 2}, {"Z943", 3}, {"Y761", 2},
                            {"Z944", 5}});
    store_.AddList("Weights", {{"W1", 2}, {"W2", 3}, {"N1", -1}});
    store_.AddList("Big", {{"G1", std::numeric_limits<int32_t>::max()}});
    store_.AddList("Sites", {{"Z943", 1}});
    EXPECT_TRUE(attributes_.Build(store_.data()));
  }

  bool Holds(const ClauseRow& clause, DataRecord& record, bool dgvp = false) {
    return EvaluateClause(store_.OnlyClause(clause), record, attributes_, dgvp);
  }

  RuleStoreBuilder store_;
  AttributeLists attributes_;
};

TEST_F(RuleEvaluatorTest, RuleCombinesClausesWithAnd) {
  DataRecord record = Episode({{"Procedure", {"A01"}}});
  EXPECT_FALSE(EvaluateRule(nullptr, record, attributes_, false));
  // The rule file knows a rule only by its clauses, but the AND of no clauses holds.
  const Rule without_clauses{};
  EXPECT_TRUE(EvaluateRule(&without_clauses, record, attributes_, false));

  ClauseRow listed = store_.Clause("DataItemInList", "Procedure", "Main");
  ClauseRow unlisted = store_.Clause("DataItemInList", "Procedure", "Weights");
  ClauseRow always = store_.Clause("True", "Default", "");
  EXPECT_TRUE(EvaluateRule(store_.AddRule("Both", {always, listed}), record, attributes_, false));
  EXPECT_FALSE(
      EvaluateRule(store_.AddRule("Second", {listed, unlisted}), record, attributes_, false));
  EXPECT_FALSE(
      EvaluateRule(store_.AddRule("First", {unlisted, listed}), record, attributes_, false));
}

TEST_F(RuleEvaluatorTest, ClauseTypesWithoutMeaningNeverHold) {
  DataRecord record = Episode({{"Procedure", {"A01"}}});
  EXPECT_FALSE(Holds(store_.Clause("DGVPInList", "Procedure", "Main"), record));
  EXPECT_FALSE(Holds(store_.Clause("NestedDGVPInList", "Procedure", "Main"), record));
  // No type name of the rule file reads as an unknown type: one is made of a known clause.
  RuleClause unknown_type = store_.OnlyClause(store_.Clause("DataItemInList", "Procedure", "Main"));
  unknown_type.type = static_cast<RuleType>(42);
  EXPECT_FALSE(EvaluateClause(unknown_type, record, attributes_, false));
  EXPECT_TRUE(Holds(store_.Clause("True", "Procedure", ""), record));
}

TEST_F(RuleEvaluatorTest, DataItemInListBySingleItemAndPositions) {
  struct Case {
    const char* name;
    const char* item;
    const char* list;
    int32_t from;
    int32_t to;
    bool expected;
  };
  // Procedure = [C03, X, Y, A01]; HRG = "B02"; Age absent from the record.
  const Case cases[] = {
      {"single item listed", "HRG", "Main", 1, 1, true},
      {"single item unlisted", "HRG", "Weights", 1, 1, false},
      {"single item absent", "Age", "Main", 1, 1, false},
      {"name of unknown kind", "Whatever", "Main", 1, 99, false},
      {"clause without a list", "Procedure", "", 1, 99, false},
      {"whole list", "Procedure", "Main", 1, 99, true},
      {"positions 2 to 3 miss 1 and 4", "Procedure", "Main", 2, 3, false},
      {"position 4 only", "Procedure", "Main", 4, 4, true},
      {"position 1 only", "Procedure", "Main", 1, 1, true},
      {"to before from", "Procedure", "Main", 4, 1, false},
      {"from below 1 starts at 1", "Procedure", "Main", -5, 1, true},
      {"to beyond the end", "Procedure", "Main", 2, std::numeric_limits<int32_t>::max(), true},
      {"from beyond the end", "Procedure", "Main", 5, 9, false},
      {"both before the list", "Procedure", "Main", std::numeric_limits<int32_t>::min(), 0,
       false},
  };
  for (const Case& c : cases) {
    DataRecord record = Episode({{"Procedure", {"C03", "X", "Y", "A01"}}}, {{"HRG", "B02"}});
    EXPECT_EQ(Holds(store_.Clause("DataItemInList", c.item, c.list, c.from, c.to),
                    record),
              c.expected)
        << c.name;
  }
  DataRecord empty = Episode({{"Procedure", {}}});
  EXPECT_FALSE(Holds(store_.Clause("DataItemInList", "Procedure", "Main"), empty));
  DataRecord absent;
  EXPECT_FALSE(Holds(store_.Clause("DataItemInList", "Procedure", "Main"), absent));
}

TEST_F(RuleEvaluatorTest, DgvpModePassesOverOneDominantCode) {
  struct Case {
    const char* name;
    const char* item;
    StringList codes;
    bool dgvp_mode;
    bool expected;
  };
  const Case cases[] = {
      {"only the dominant code", "Procedure", {"A01"}, true, false},
      {"dominant code twice", "Procedure", {"A01", "A01"}, true, true},
      {"dominant code and another listed", "Procedure", {"A01", "X", "B02"}, true, true},
      {"unlisted codes do not use up the pass", "Procedure", {"X", "A01"}, true, false},
      {"without DGVP mode", "Procedure", {"A01"}, false, true},
      {"other data items are not affected", "ProcedureOld", {"A01"}, true, true},
  };
  for (const Case& c : cases) {
    DataRecord record = Episode({{c.item, c.codes}}, {{"DGVP", "A01"}});
    EXPECT_EQ(Holds(store_.Clause("DataItemInList", c.item, "Main"), record,
                    c.dgvp_mode),
              c.expected)
        << c.name;
  }
}

TEST_F(RuleEvaluatorTest, DgvpModeReadsAnAbsentDgvpAsEmpty) {
  DataRecord record = Episode({{"Procedure", {"A01"}}});
  EXPECT_TRUE(Holds(store_.Clause("DataItemInList", "Procedure", "Main"), record, true));
  ASSERT_TRUE(record.HasItem("DGVP"));
  EXPECT_EQ(*record.FindItem("DGVP"), "");
}

TEST_F(RuleEvaluatorTest, NestNeedsDistinctRelatedValuesAfterAStart) {
  struct Case {
    const char* name;
    StringList codes;
    int16_t threshold;
    bool expected;
  };
  const Case cases[] = {
      {"1, 2, 3", {"A01", "Z942", "Z943"}, 3, true},
      {"1, 2, 2, 3 restarts at the second 2", {"A01", "Z942", "Y761", "Z943"}, 3, false},
      {"unrelated code between", {"A01", "X", "Z942", "Z943"}, 3, false},
      {"blank code between is related", {"A01", "", "Z942", "Z943"}, 3, true},
      {"related unlisted code passed over", {"A01", "Z945", "Z942", "Z943"}, 3, true},
      {"value above threshold passed over", {"A01", "Z944", "Z942", "Z943"}, 3, true},
      {"values in any order", {"A01", "Z943", "Z942"}, 3, true},
      {"a new main code starts a new nest", {"A01", "Z942", "B02", "Z942", "Z943"}, 3, true},
      {"no start code", {"Z942", "Z943"}, 3, false},
      {"start code too late", {"Z942", "Z943", "A01"}, 3, false},
      {"threshold 1 is the start alone", {"X", "A01"}, 1, true},
      {"threshold 0 holds at the first position", {"X"}, 0, true},
      {"threshold 0 on an empty list", {}, 0, false},
      {"threshold 2 with value 3 only", {"A01", "Z943"}, 2, false},
  };
  for (const Case& c : cases) {
    DataRecord record = Episode({{"Procedure", c.codes}});
    EXPECT_EQ(Holds(store_.Clause("NestedDataItemInList", "Procedure", "Nest", 1, 99,
                                  c.threshold),
                    record),
              c.expected)
        << c.name;
  }
}

TEST_F(RuleEvaluatorTest, NestLooksOnlyWithinPositions) {
  DataRecord record = Episode({{"Procedure", {"A01", "Z942", "Z943"}}});
  EXPECT_FALSE(
      Holds(store_.Clause("NestedDataItemInList", "Procedure", "Nest", 2, 99, 3), record));
  EXPECT_FALSE(
      Holds(store_.Clause("NestedDataItemInList", "Procedure", "Nest", 1, 2, 3), record));
  DataRecord absent;
  EXPECT_FALSE(
      Holds(store_.Clause("NestedDataItemInList", "Procedure", "Nest", 1, 99, 0), absent));
}

TEST_F(RuleEvaluatorTest, NestInDgvpModePassesOverTheDominantStartOnce) {
  ClauseRow nest = store_.Clause("NestedDataItemInList", "Procedure", "Nest", 1, 99, 3);
  DataRecord once = Episode({{"Procedure", {"A01", "Z942", "Z943"}}}, {{"DGVP", "A01"}});
  EXPECT_FALSE(Holds(nest, once, true));
  EXPECT_TRUE(Holds(nest, once, false));
  DataRecord twice = Episode({{"Procedure", {"A01", "A01", "Z942", "Z943"}}}, {{"DGVP", "A01"}});
  EXPECT_TRUE(Holds(nest, twice, true));
  DataRecord other = Episode({{"Procedure", {"A01", "B02", "Z942", "Z943"}}}, {{"DGVP", "A01"}});
  EXPECT_TRUE(Holds(nest, other, true));
}

TEST_F(RuleEvaluatorTest, SumsCountEveryOccurrenceOrEachDistinctCode) {
  struct Case {
    const char* name;
    StringList codes;
    int32_t from;
    int32_t to;
    int16_t threshold;
    bool sum;
    bool distinct;
  };
  const Case cases[] = {
      {"repeated code", {"W1", "W1"}, 1, 99, 4, true, false},
      {"two codes", {"W1", "X", "W2"}, 1, 99, 5, true, true},
      {"below the threshold", {"W1", "W2"}, 1, 99, 6, false, false},
      {"negative value lowers the sum", {"W1", "W2", "N1"}, 1, 99, 5, false, false},
      {"only positions 2 to 3", {"W2", "W1", "W1", "W2"}, 2, 3, 4, true, false},
      {"nothing listed meets threshold 0", {"X"}, 1, 99, 0, true, true},
      {"empty positions meet a negative threshold", {"W1"}, 3, 1, -1, true, true},
  };
  for (const Case& c : cases) {
    DataRecord record = Episode({{"Procedure", c.codes}});
    EXPECT_EQ(Holds(store_.Clause("SumListValues", "Procedure", "Weights", c.from, c.to,
                                  c.threshold),
                    record),
              c.sum)
        << c.name;
    EXPECT_EQ(Holds(store_.Clause("SumDistinctValues", "Procedure", "Weights", c.from,
                                  c.to, c.threshold),
                    record),
              c.distinct)
        << c.name;
  }
}

TEST_F(RuleEvaluatorTest, SumsDoNotOverflowAndNeedTheList) {
  DataRecord record = Episode({{"Procedure", {"G1", "G1"}}});
  EXPECT_TRUE(
      Holds(store_.Clause("SumListValues", "Procedure", "Big", 1, 99, 1), record));
  DataRecord absent;
  EXPECT_FALSE(
      Holds(store_.Clause("SumListValues", "Procedure", "Weights", 1, 99, -5), absent));
  EXPECT_FALSE(Holds(
      store_.Clause("SumDistinctValues", "Procedure", "Weights", 1, 99, -5), absent));
}

struct GateCase {
  const char* name;
  StringList codes;
  const char* field;
  const char* position;
  bool expected;
};

TEST_F(RuleEvaluatorTest, RelScansRelatedCodesAfterTheTrigger) {
  // "Sites" lists Z943 only; Z942 and the blank are related codes that do not stop the scan.
  const GateCase cases[] = {
      {"listed site right after", {"A01", "Z943"}, "Procedure", "0", true},
      {"related code between", {"A01", "Z942", "Z943"}, "Procedure", "0", true},
      {"blank between", {"A01", "", "Z943"}, "Procedure", "0", true},
      {"unrelated code between", {"A01", "X", "Z943"}, "Procedure", "0", false},
      {"trigger at the last position", {"Z943", "A01"}, "Procedure", "1", false},
      {"gate on another field", {"A01", "Z943"}, "Diagnosis", "0", false},
      {"position past the end", {"A01", "Z943"}, "Procedure", "7", false},
      // A trigger "before" the list puts every element after it: the scan starts at the first.
      {"position -1 scans from the first element", {"Z943", "A01"}, "Procedure", "-1", true},
      {"position -5 scans from the first element", {"Z942", "Z943"}, "Procedure", "-5", true},
      {"position -1 stops at an unrelated first element", {"A01", "Z943"}, "Procedure", "-1",
       false},
      {"position with a plus sign", {"A01", "Z943"}, "Procedure", "+0", true},
      {"position not a number", {"A01", "Z943"}, "Procedure", "x", false},
      {"position with a blank", {"A01", "Z943"}, "Procedure", " 0", false},
      {"position with trailing text", {"A01", "Z943"}, "Procedure", "0x", false},
      {"position out of range", {"A01", "Z943"}, "Procedure", "99999999999", false},
      {"empty position", {"A01", "Z943"}, "Procedure", "", false},
  };
  ClauseRow rel = store_.Clause("RelDataItemInList", "Procedure", "Sites");
  for (const GateCase& c : cases) {
    DataRecord record = Episode({{"Procedure", c.codes}},
                                {{"GateTriggerField", c.field}, {"GateTriggerPos", c.position}});
    EXPECT_EQ(Holds(rel, record), c.expected) << c.name;
  }
}

TEST_F(RuleEvaluatorTest, NextLooksOnlyAtTheCodeAfterTheTrigger) {
  const GateCase cases[] = {
      {"listed code next", {"A01", "Z943"}, "Procedure", "0", true},
      {"listed code two places on", {"A01", "Z942", "Z943"}, "Procedure", "0", false},
      {"trigger at the last position", {"Z943", "A01"}, "Procedure", "1", false},
      {"gate on another field", {"A01", "Z943"}, "Diagnosis", "0", false},
      // The code after position -1 is the first one; nothing comes after a position below -1.
      {"position -1 looks at the first element", {"Z943", "A01"}, "Procedure", "-1", true},
      {"position -1 with an unlisted first element", {"A01", "Z943"}, "Procedure", "-1", false},
      {"position -2 names no element", {"Z943", "Z943"}, "Procedure", "-2", false},
      {"lowest position", {"Z943", "Z943"}, "Procedure", "-2147483648", false},
      {"position not a number", {"A01", "Z943"}, "Procedure", "first", false},
      {"huge position", {"A01", "Z943"}, "Procedure", "2147483647", false},
  };
  ClauseRow next = store_.Clause("NextDataItemInList", "Procedure", "Sites");
  for (const GateCase& c : cases) {
    DataRecord record = Episode({{"Procedure", c.codes}},
                                {{"GateTriggerField", c.field}, {"GateTriggerPos", c.position}});
    EXPECT_EQ(Holds(next, record), c.expected) << c.name;
  }
}

TEST_F(RuleEvaluatorTest, GateClausesNeedAListItem) {
  ClauseRow rel = store_.Clause("RelDataItemInList", "HRG", "Sites");
  DataRecord single = Episode({}, {{"HRG", "Z943"}, {"GateTriggerField", "HRG"},
                                   {"GateTriggerPos", "0"}});
  EXPECT_FALSE(Holds(rel, single));

  // An absent list is false before the gate items are read, so nothing is created.
  DataRecord absent;
  EXPECT_FALSE(Holds(store_.Clause("NextDataItemInList", "Procedure", "Sites"), absent));
  EXPECT_FALSE(absent.HasItem("GateTriggerField"));

  // Absent gate items read as empty texts and are created empty.
  DataRecord ungated = Episode({{"Procedure", {"A01", "Z943"}}});
  EXPECT_FALSE(Holds(store_.Clause("NextDataItemInList", "Procedure", "Sites"), ungated));
  ASSERT_TRUE(ungated.HasItem("GateTriggerField"));
  EXPECT_EQ(*ungated.FindItem("GateTriggerField"), "");
}

TEST_F(RuleEvaluatorTest, AllDataItemInListAlsoSearchesTheOldCodes) {
  struct Case {
    const char* name;
    StringList codes;
    StringList old_codes;
    bool has_old;
    bool dgvp_mode;
    bool expected;
  };
  const Case cases[] = {
      {"listed in the list", {"A01"}, {}, false, false, true},
      {"listed only among the old codes", {"X"}, {"B02"}, true, false, true},
      {"listed nowhere", {"X"}, {"Y"}, true, false, false},
      {"dominant code in each, once", {"A01"}, {"A01"}, true, true, false},
      {"dominant code twice among the old", {"A01"}, {"A01", "A01"}, true, true, true},
      {"another old code in DGVP mode", {"A01"}, {"C03"}, true, true, true},
  };
  ClauseRow all = store_.Clause("AllDataItemInList", "Procedure", "Main");
  for (const Case& c : cases) {
    DataRecord record = Episode({{"Procedure", c.codes}}, {{"DGVP", "A01"}});
    if (c.has_old) record.lists["ProcedureOld"] = c.old_codes;
    EXPECT_EQ(Holds(all, record, c.dgvp_mode), c.expected) << c.name;
  }
  // The old codes are consulted only when the item itself is present.
  DataRecord only_old = Episode({{"ProcedureOld", {"A01"}}});
  EXPECT_FALSE(Holds(all, only_old));
  // The old codes obey the same positions.
  DataRecord late_old = Episode({{"Procedure", {"X"}}, {"ProcedureOld", {"X", "A01"}}});
  EXPECT_FALSE(
      Holds(store_.Clause("AllDataItemInList", "Procedure", "Main", 1, 1), late_old));
}

TEST_F(RuleEvaluatorTest, AllDataItemInListOnASingleItemActsAsDataItemInList) {
  DataRecord record = Episode({}, {{"HRG", "A01"}});
  EXPECT_TRUE(Holds(store_.Clause("AllDataItemInList", "HRG", "Main"), record));
  EXPECT_FALSE(Holds(store_.Clause("AllDataItemInList", "HRG", "Weights"), record));
}

// "DGVP" is reported among an episode's outputs, so an evaluation must not create it (or the
// gate items) unless the clause really reads it: absent and empty answer differently.
TEST_F(RuleEvaluatorTest, EvaluationCreatesOnlyTheItemsItReads) {
  struct Case {
    const char* name;
    const char* type;
    const char* item;
    bool dgvp_mode;
    const char* gate_field;  // nullptr: no gate items in the record beforehand
    std::set<std::string> items_after;
  };
  const Case cases[] = {
      {"in list", "DataItemInList", "Procedure", false, nullptr, {}},
      {"in list, DGVP mode", "DataItemInList", "Procedure", true, nullptr, {"DGVP"}},
      {"in list, DGVP mode, other item", "DataItemInList", "Diagnosis", true, nullptr,
       {}},
      {"nest", "NestedDataItemInList", "Procedure", false, nullptr, {}},
      {"nest, DGVP mode", "NestedDataItemInList", "Procedure", true, nullptr, {"DGVP"}},
      {"sum", "SumListValues", "Procedure", true, nullptr, {}},
      {"distinct sum", "SumDistinctValues", "Procedure", true, nullptr, {}},
      {"all", "AllDataItemInList", "Procedure", false, nullptr, {}},
      {"all, DGVP mode", "AllDataItemInList", "Procedure", true, nullptr, {"DGVP"}},
      {"rel without gate items", "RelDataItemInList", "Procedure", false, nullptr,
       {"GateTriggerField"}},
      {"rel", "RelDataItemInList", "Procedure", false, "Procedure",
       {"GateTriggerField", "GateTriggerPos"}},
      {"next", "NextDataItemInList", "Procedure", true, "Procedure",
       {"GateTriggerField", "GateTriggerPos"}},
      // The position is read only when the gate is on the clause's own item.
      {"rel gated on another item", "RelDataItemInList", "Diagnosis", false,
       "Procedure", {"GateTriggerField"}},
  };
  for (const Case& c : cases) {
    DataRecord record = Episode({{"Procedure", {"A01", "Z942"}}, {"Diagnosis", {"A01"}}});
    if (c.gate_field) record.SetItem("GateTriggerField", c.gate_field);
    Holds(store_.Clause(c.type, c.item, "Nest", 1, 99, 3), record, c.dgvp_mode);
    std::set<std::string> names;
    for (const auto& [name, value] : record.items) names.insert(name);
    EXPECT_EQ(names, c.items_after) << c.name;
    EXPECT_EQ(record.lists.size(), 2u) << c.name;
  }
}

TEST(AttributeListsTest, BuildNeedsBothListsAndRelatedCodesIncludeBlank) {
  RuleStoreBuilder store;
  AttributeLists attributes;
  ASSERT_TRUE(attributes.Build(store.data()));
  EXPECT_TRUE(attributes.IsAttributeCode("Y761"));
  EXPECT_TRUE(attributes.IsAttributeCode("Z942"));
  EXPECT_FALSE(attributes.IsAttributeCode(""));
  EXPECT_FALSE(attributes.IsAttributeCode("A01"));
  EXPECT_TRUE(attributes.IsRelatedCode(""));
  EXPECT_TRUE(attributes.IsRelatedCode("Z945"));
  EXPECT_FALSE(attributes.IsRelatedCode("z942"));

  store.DropList("Site");
  AttributeLists partial;
  EXPECT_FALSE(partial.Build(store.data()));
  EXPECT_FALSE(partial.IsBuilt());
  EXPECT_EQ(partial.approach, nullptr);
}

}  // namespace
}  // namespace tessel
