// Builds small reference stores for the rule engine's tests from table rows that the real
// loaders read (see TableBuilder): code lists, rules made of clauses, trigger rows and
// combination rows. Also makes episodes from lists and items. Every rule, list and trigger
// handed out comes from a loaded store and stays valid while the builder lives.
#ifndef TESSEL_TESTS_REFDATA_RULE_STORE_BUILDER_H_
#define TESSEL_TESTS_REFDATA_RULE_STORE_BUILDER_H_

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/trigger_selector.h"
#include "support/table_builder.h"

namespace tessel::testing {

// A clause as a rule row writes it after the rule's name: "Type,Item,From,To,Threshold,List".
struct ClauseRow {
  std::string text;
};

class RuleStoreBuilder {
 public:
  // A store holding the attribute lists: approach "Y761", "Y762"; site "Z942" to "Z945".
  RuleStoreBuilder() {
    AddList("Approach", {{"Y761", 1}, {"Y762", 1}});
    AddList("Site", {{"Z942", 1}, {"Z943", 1}, {"Z944", 1}, {"Z945", 1}});
  }

  // The store of every row written so far.
  const ReferenceData& data() { return tables_.Store(); }

  void AddList(const std::string& name,
               std::initializer_list<std::pair<const char*, int32_t>> codes) {
    for (const auto& [code, value] : codes) tables_.ListRow(name, code, value);
  }
  void DropList(const std::string& name) { tables_.DropList(name); }

  // A clause of type `type` (its name in the rule file) over `item` with the code list
  // `list_name` ("" for none).
  static ClauseRow Clause(const std::string& type, const std::string& item,
                          const std::string& list_name, int32_t from = 1, int32_t to = 99,
                          int32_t threshold = 0) {
    return ClauseRow{type + "," + item + "," + std::to_string(from) + "," + std::to_string(to) +
                     "," + std::to_string(threshold) + "," + list_name};
  }

  // REQUIRES: at least one clause (the rule file knows a rule only by its clauses).
  const Rule* AddRule(const std::string& name, const std::vector<ClauseRow>& clauses) {
    for (const ClauseRow& clause : clauses) tables_.RuleRow(name, clause.text);
    return data().FindRule(name);
  }
  // The rule of `clause` alone, under a name of its own; the same clause gives the same rule.
  const Rule* RuleOf(const ClauseRow& clause) {
    auto [it, added] = clause_rules_.try_emplace(
        clause.text, "Clause" + std::to_string(clause_rules_.size() + 1));
    if (added) tables_.RuleRow(it->second, clause.text);
    return data().FindRule(it->second);
  }
  // The one clause of RuleOf(clause), as the loaders read it.
  const RuleClause& OnlyClause(const ClauseRow& clause) {
    static const RuleClause kNone;
    const Rule* rule = RuleOf(clause);
    return rule && rule->clauses.size() == 1 ? rule->clauses.front() : kNone;
  }

  // One trigger row: consecutive rows of a code with the same group rule share a group.
  void AddTrigger(const std::string& logic, const std::string& field, const std::string& code,
                  const std::string& group_rule, const std::string& entry_rule,
                  const std::string& hrg, const std::string& error_code = "") {
    tables_.TriggerRow(logic, field, code, entry_rule, hrg, group_rule, error_code);
  }
  // The first entry of the first group filed under `code`; an empty match when there is none.
  TriggerMatch FirstEntry(const std::string& logic, const std::string& field,
                          const std::string& code) {
    const GroupList* groups = data().FindTriggerGroups(logic, field, code);
    if (!groups || groups->empty() || groups->front().entries.empty()) return {};
    return TriggerMatch{&groups->front(), &groups->front().entries.front()};
  }

  void AddCombination(const std::string& code, const std::string& rule,
                      const std::string& replacement) {
    tables_.CombinationRow(code, rule, replacement);
  }

 private:
  TableBuilder tables_;
  std::map<std::string, std::string> clause_rules_;  // clause text -> its rule's name
};

// An episode with the given list items and single items.
inline DataRecord Episode(std::initializer_list<std::pair<const char*, StringList>> lists,
                          std::initializer_list<std::pair<const char*, const char*>> items = {}) {
  DataRecord record;
  for (const auto& [name, codes] : lists) record.lists[name] = codes;
  for (const auto& [name, value] : items) record.SetItem(name, value);
  return record;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_REFDATA_RULE_STORE_BUILDER_H_
