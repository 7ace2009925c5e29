// A reference data store built row by row inside a test, for the APC step objects: code list
// values, one-clause rules and trigger rows, filed by the loaders' own AppendTriggerRow. Also holds the
// AttributeLists and CodeDeleteLogic that the steps keep references to; call Bind() once the
// "Approach" and "Site" lists are in.
#ifndef TESSEL_TESTS_APC_STEP_STORE_H_
#define TESSEL_TESTS_APC_STEP_STORE_H_

#include <cstdint>
#include <string>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "record/data_record.h"
#include "refdata/code_delete_logic.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"

namespace tessel::testing {

// Rule names every StepStore knows: "Always" has no clauses (holds), "Never" tests an item no
// record has (fails).
inline constexpr char kAlways[] = "Always";
inline constexpr char kNever[] = "Never";

class StepStore {
 public:
  StepStore() {
    data_.mutable_rules()[kAlways];
    RuleClause never;
    never.type = RuleType::kDataItemInList;
    never.data_item = "NoSuchItem";
    data_.mutable_rules()[kNever].clauses.push_back(never);
  }

  ReferenceData& data() { return data_; }
  const AttributeLists& attributes() const { return attributes_; }
  const CodeDeleteLogic& code_delete() const { return code_delete_; }

  StepStore& ListValue(std::string_view list, std::string_view code, int32_t value) {
    data_.mutable_list_database()[std::string(list)][std::string(code)] = value;
    return *this;
  }
  // An empty code list (present, holding nothing).
  StepStore& EmptyList(std::string_view list) {
    data_.mutable_list_database()[std::string(list)];
    return *this;
  }

  // A rule of one clause: `item` (a single or list item) has an element, at positions 1 and
  // on, in code list `list`.
  StepStore& InListRule(std::string_view name, std::string_view item, std::string_view list) {
    RuleClause clause;
    clause.type = RuleType::kDataItemInList;
    clause.data_item = std::string(item);
    clause.list = &data_.mutable_list_database()[std::string(list)];
    clause.from = 1;
    clause.to = 999;
    data_.mutable_rules()[std::string(name)].clauses.push_back(clause);
    return *this;
  }
  // A rule of one clause: the element right after the gate trigger position of `item` is in
  // `list` (only true when the gate trigger items point into `item`).
  StepStore& NextInListRule(std::string_view name, std::string_view item, std::string_view list) {
    RuleClause clause;
    clause.type = RuleType::kNextDataItemInList;
    clause.data_item = std::string(item);
    clause.list = &data_.mutable_list_database()[std::string(list)];
    data_.mutable_rules()[std::string(name)].clauses.push_back(clause);
    return *this;
  }

  // One trigger row. REQUIRES: both rules exist.
  StepStore& Trigger(std::string_view logic, std::string_view field, std::string_view code,
                     std::string_view hrg, std::string_view error_code = "",
                     std::string_view entry_rule = kAlways,
                     std::string_view group_rule = kAlways) {
    const Rule* entry = &data_.mutable_rules().at(std::string(entry_rule));
    const Rule* group = &data_.mutable_rules().at(std::string(group_rule));
    AppendTriggerRow(
        data_.mutable_triggers()[std::string(logic)][std::string(field)][std::string(code)],
        group, TriggerEntry{std::string(hrg), std::string(error_code), entry});
    return *this;
  }
  // A logic name and trigger field with no codes filed under them.
  StepStore& EmptyTable(std::string_view logic, std::string_view field) {
    data_.mutable_triggers()[std::string(logic)][std::string(field)];
    return *this;
  }

  // Builds the attribute lists and code deletion from "Approach" and "Site" (created empty
  // when the test did not fill them).
  void Bind() {
    EmptyList("Approach");
    EmptyList("Site");
    attributes_.Build(data_);
    code_delete_.Prepare(data_);
  }

 private:
  ReferenceData data_;
  AttributeLists attributes_;
  CodeDeleteLogic code_delete_;
};

// A record with the given single items.
inline DataRecord Record(std::initializer_list<std::pair<const char*, const char*>> items) {
  DataRecord record;
  for (const auto& [name, value] : items) record.SetItem(name, value);
  return record;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_APC_STEP_STORE_H_
