// A reference store for the APC step objects, described row by row inside a test: code list
// values, one-clause rules and trigger rows, read by the real loaders (see TableBuilder). Also
// holds the AttributeLists and CodeDeleteLogic that the steps keep references to; call Bind()
// once the "Approach" and "Site" lists are in. data() is the store of the rows written so far,
// so write every row before preparing a step on it.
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
#include "support/table_builder.h"

namespace tessel::testing {

// Rule names every StepStore knows: "Always" holds, "Never" tests an item no record has
// (fails).
inline constexpr char kAlways[] = "Always";
inline constexpr char kNever[] = "Never";

class StepStore {
 public:
  StepStore() {
    tables_.RuleRow(kAlways, kTrueClause).RuleRow(kNever, "DataItemInList,NoSuchItem,,,,");
  }

  const ReferenceData& data() { return tables_.Store(); }
  const AttributeLists& attributes() const { return attributes_; }
  const CodeDeleteLogic& code_delete() const { return code_delete_; }

  StepStore& ListValue(std::string_view list, std::string_view code, int32_t value) {
    tables_.ListRow(list, code, value);
    return *this;
  }
  // A code list present even when no value is written to it.
  StepStore& EmptyList(std::string_view list) {
    tables_.KeepList(list);
    return *this;
  }

  // A rule of one clause: `item` (a single or list item) has an element, at positions 1 and
  // on, in code list `list`.
  StepStore& InListRule(std::string_view name, std::string_view item, std::string_view list) {
    return OneClauseRule(name, "DataItemInList", item, "1,999,", list);
  }
  // A rule of one clause: the element right after the gate trigger position of `item` is in
  // `list` (only true when the gate trigger items point into `item`).
  StepStore& NextInListRule(std::string_view name, std::string_view item, std::string_view list) {
    return OneClauseRule(name, "NextDataItemInList", item, ",,", list);
  }

  // One trigger row. REQUIRES: both rules exist.
  StepStore& Trigger(std::string_view logic, std::string_view field, std::string_view code,
                     std::string_view hrg, std::string_view error_code = "",
                     std::string_view entry_rule = kAlways,
                     std::string_view group_rule = kAlways) {
    tables_.TriggerRow(logic, field, code, entry_rule, hrg, group_rule, error_code);
    return *this;
  }
  // A logic name and trigger field present even when no code is filed under them.
  StepStore& EmptyTable(std::string_view logic, std::string_view field) {
    tables_.KeepTriggerTable(logic, field);
    return *this;
  }

  // Builds the attribute lists and code deletion from "Approach" and "Site" (present, if
  // empty, when the test did not fill them).
  void Bind() {
    EmptyList("Approach");
    EmptyList("Site");
    attributes_.Build(data());
    code_delete_.Prepare(data());
  }

 private:
  // `numbers` holds the From, To and Threshold columns.
  StepStore& OneClauseRule(std::string_view name, std::string_view type, std::string_view item,
                           std::string_view numbers, std::string_view list) {
    // A rule naming a list the list database lacks is refused; a rule's list may be empty.
    EmptyList(list);
    tables_.RuleRow(name, std::string(type) + "," + std::string(item) + "," +
                              std::string(numbers) + "," + std::string(list));
    return *this;
  }

  TableBuilder tables_;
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
