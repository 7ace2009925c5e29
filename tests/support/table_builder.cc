#include "support/table_builder.h"

#include <initializer_list>

#include <gtest/gtest.h>

namespace tessel::testing {

namespace {

// One row of the given fields. A field holding the separator, the quote or a line feed would
// split or join rows behind the test's back, so it is refused rather than written.
std::string Row(std::initializer_list<std::string_view> fields) {
  std::string row;
  bool first = true;
  for (std::string_view field : fields) {
    if (field.find_first_of(",\"\n") != std::string_view::npos) {
      ADD_FAILURE() << "a table field cannot hold a comma, a quote or a line feed: " << field;
    }
    if (!first) row.push_back(',');
    first = false;
    row.append(field);
  }
  return row;
}

}  // namespace

TableBuilder& TableBuilder::ListRow(std::string_view list, std::string_view code,
                                    int32_t value) {
  rows_.lists.push_back(Row({list, code, std::to_string(value)}));
  changed_ = true;
  return *this;
}

TableBuilder& TableBuilder::KeepList(std::string_view list) {
  changed_ |= kept_lists_.emplace(list).second;
  return *this;
}

TableBuilder& TableBuilder::DropList(std::string_view list) {
  DropRowsStartingWith(&rows_.lists, std::string(list));
  kept_lists_.erase(std::string(list));
  changed_ = true;
  return *this;
}

TableBuilder& TableBuilder::RuleRow(std::string_view rule, std::string_view clause) {
  // The clause's own commas separate its columns: only the name is checked here.
  rows_.rules.push_back(Row({rule}) + "," + std::string(clause));
  changed_ = true;
  return *this;
}

TableBuilder& TableBuilder::TriggerRow(std::string_view logic, std::string_view field,
                                       std::string_view code, std::string_view entry_rule,
                                       std::string_view hrg, std::string_view group_rule,
                                       std::string_view error_code) {
  rows_.triggers.push_back(
      Row({logic, field, code, entry_rule, hrg, /*notes=*/"", group_rule, error_code}));
  changed_ = true;
  return *this;
}

TableBuilder& TableBuilder::KeepTriggerTable(std::string_view logic, std::string_view field) {
  changed_ |= kept_tables_.emplace(logic, field).second;
  return *this;
}

TableBuilder& TableBuilder::CombinationRow(std::string_view code, std::string_view rule,
                                           std::string_view replacement) {
  rows_.combinations.push_back(Row({code, rule, replacement}));
  changed_ = true;
  return *this;
}

TableRows TableBuilder::RowsToLoad() const {
  TableRows rows = rows_;
  // Whether a list or table already has rows the loaders file is theirs to say; a placeholder
  // row beside real ones changes no lookup a test makes.
  for (const std::string& list : kept_lists_) {
    rows.lists.push_back(Row({list, kPlaceholderCode, "1"}));
  }
  if (!kept_tables_.empty()) {
    rows.rules.push_back(Row({kPlaceholderCode}) + "," + kTrueClause);
    for (const auto& [logic, field] : kept_tables_) {
      rows.triggers.push_back(Row({logic, field, kPlaceholderCode, kPlaceholderCode,
                                   kPlaceholderCode, "", kPlaceholderCode, ""}));
    }
  }
  return rows;
}

const ReferenceData& TableBuilder::Store() {
  if (changed_ || stores_.empty()) {
    stores_.push_back(std::make_unique<ReferenceData>());
    LoadTables(RowsToLoad(), stores_.back().get());
    changed_ = false;
  }
  return *stores_.back();
}

}  // namespace tessel::testing
