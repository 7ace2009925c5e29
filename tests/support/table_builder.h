// Builds a test's reference store from table rows written one call at a time, which the real
// loaders then read through the table fixture: a test never files anything into a store
// itself, so every rule the loaders apply (how trigger rows join into groups, which rows they
// pass over) holds for test stores too, wherever the store's layout goes. Store() loads the rows
// written so far into a fresh store whenever rows were added since the last look; the earlier
// stores live as long as the builder, so whatever was taken from them stays valid.
#ifndef TESSEL_TESTS_SUPPORT_TABLE_BUILDER_H_
#define TESSEL_TESTS_SUPPORT_TABLE_BUILDER_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refdata/reference_data.h"
#include "support/table_fixture.h"

namespace tessel::testing {

// The columns of a rule row after the rule's name for a clause that always holds.
inline constexpr char kTrueClause[] = "True,Default,1,1,0,Default";

// A code no test record holds. The table files have no way to say "a list (or a trigger
// table) with nothing in it", so a list or table a test wants present but empty gets one row
// for this code, which no lookup of a test ever meets.
inline constexpr char kPlaceholderCode[] = "(placeholder)";

class TableBuilder {
 public:
  TableBuilder() = default;
  TableBuilder(const TableBuilder&) = delete;
  TableBuilder& operator=(const TableBuilder&) = delete;

  // A row of the list database.
  TableBuilder& ListRow(std::string_view list, std::string_view code, int32_t value);
  // `list` is present even when no row of it is written.
  TableBuilder& KeepList(std::string_view list);
  // Forgets every row of `list` written so far, and that it was to be kept.
  TableBuilder& DropList(std::string_view list);

  // A rule row: `clause` holds the columns after the name, "Type,Item,From,To,Threshold,List".
  TableBuilder& RuleRow(std::string_view rule, std::string_view clause);

  // A trigger row, in the trigger file's column order.
  TableBuilder& TriggerRow(std::string_view logic, std::string_view field, std::string_view code,
                           std::string_view entry_rule, std::string_view hrg,
                           std::string_view group_rule, std::string_view error_code = "");
  // The logic name and trigger field are present even when no row files a code under them.
  TableBuilder& KeepTriggerTable(std::string_view logic, std::string_view field);

  // A row of the combination table.
  TableBuilder& CombinationRow(std::string_view code, std::string_view rule,
                               std::string_view replacement);

  // The store the loaders make of every row written so far; ADD_FAILURE when they refuse it.
  const ReferenceData& Store();

 private:
  // The rows as written, with a placeholder row for each kept list or table that has none.
  TableRows RowsToLoad() const;

  TableRows rows_;
  std::set<std::string> kept_lists_;
  std::set<std::pair<std::string, std::string>> kept_tables_;
  std::vector<std::unique_ptr<ReferenceData>> stores_;
  bool changed_ = true;
};

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_SUPPORT_TABLE_BUILDER_H_
