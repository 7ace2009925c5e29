// Builds small reference stores by hand for the rule engine's tests: code lists, rules made of
// clauses, trigger rows (filed by the loader's own AppendTriggerRow) and combination rows. Also
// makes episodes from lists and items. The store owns everything; pointers taken from it stay
// valid while the builder lives (the store's maps are node based).
#ifndef TESSEL_TESTS_REFDATA_RULE_STORE_BUILDER_H_
#define TESSEL_TESTS_REFDATA_RULE_STORE_BUILDER_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "record/data_record.h"
#include "refdata/reference_data.h"

namespace tessel::testing {

class RuleStoreBuilder {
 public:
  // A store holding the attribute lists: approach "Y761", "Y762"; site "Z942" to "Z945".
  RuleStoreBuilder() {
    AddList("Approach", {{"Y761", 1}, {"Y762", 1}});
    AddList("Site", {{"Z942", 1}, {"Z943", 1}, {"Z944", 1}, {"Z945", 1}});
  }

  ReferenceData& data() { return data_; }

  const CodeList* AddList(const std::string& name,
                          std::initializer_list<std::pair<const char*, int32_t>> codes) {
    CodeList& list = data_.mutable_list_database()[name];
    for (const auto& [code, value] : codes) list[code] = value;
    return &list;
  }

  // A clause over `item` with the code list `list_name` ("" for none).
  RuleClause Clause(RuleType type, const std::string& item, const std::string& list_name,
                    int32_t from = 1, int32_t to = 99, int16_t threshold = 0) {
    RuleClause clause;
    clause.type = type;
    clause.data_item = item;
    clause.list = list_name.empty() ? nullptr : FindList(list_name);
    clause.from = from;
    clause.to = to;
    clause.threshold = threshold;
    return clause;
  }

  const Rule* AddRule(const std::string& name, std::vector<RuleClause> clauses) {
    Rule& rule = data_.mutable_rules()[name];
    rule.clauses = std::move(clauses);
    return &rule;
  }

  // One trigger row: consecutive rows of a code with the same group rule share a group.
  void AddTrigger(const std::string& logic, const std::string& field, const std::string& code,
                  const std::string& group_rule, const std::string& entry_rule,
                  const std::string& hrg, const std::string& error_code = "") {
    AppendTriggerRow(data_.mutable_triggers()[logic][field][code], FindRule(group_rule),
                     TriggerEntry{hrg, error_code, FindRule(entry_rule)});
  }

  // One combination row; an empty rule name leaves the entry without a rule.
  void AddCombination(const std::string& code, const std::string& rule,
                      const std::string& replacement) {
    data_.mutable_combinations()[code].push_back(
        TriggerEntry{replacement, "", rule.empty() ? nullptr : FindRule(rule)});
  }

 private:
  const CodeList* FindList(const std::string& name) {
    auto it = data_.mutable_list_database().find(name);
    return it == data_.mutable_list_database().end() ? nullptr : &it->second;
  }
  const Rule* FindRule(const std::string& name) {
    auto it = data_.mutable_rules().find(name);
    return it == data_.mutable_rules().end() ? nullptr : &it->second;
  }

  ReferenceData data_;
};

// An episode with the given list items and single items.
inline DataRecord Episode(std::initializer_list<std::pair<const char*, StringList>> lists,
                          std::initializer_list<std::pair<const char*, const char*>> items = {}) {
  DataRecord record;
  for (const auto& [name, codes] : lists) record.lists[name] = codes;
  for (const auto& [name, value] : items) record.items[name] = value;
  return record;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_REFDATA_RULE_STORE_BUILDER_H_
