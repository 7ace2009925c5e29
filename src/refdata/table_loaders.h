// The six loaders, one per reference table file. Each empties its table, opens its file and
// reads rows until the first row whose field count the file does not expect (the end of the
// file, an empty line, the filler after the last line), which ends the table without error.
// A row naming a list or a rule that the earlier tables lack is a fault that ends the whole
// load; the loader then returns at once, keeping the rows read so far.
#ifndef TESSEL_REFDATA_TABLE_LOADERS_H_
#define TESSEL_REFDATA_TABLE_LOADERS_H_

#include <string>
#include <string_view>

#include "refdata/reference_data.h"

namespace tessel {

// The three faults, worded as the table tools report them.
inline constexpr char kRuleListMissing[] = "InputRules - Rule list missing from list database";
inline constexpr char kTriggerRuleMissing[] = "ImportTriggers  - Rule missing from table";
inline constexpr char kCombinationRuleMissing[] = "ImportCombination - Rule missing from table";

struct TableLoadResult {
  bool opened = false;
  const char* fault = nullptr;  // one of the three texts above, or none
  int row = 0;                  // of the fault: the file's line, counted from 1, header included
};

TableLoadResult LoadValidationLists(const std::string& path, std::string_view key,
                                    ValidationLists* lists);
TableLoadResult LoadListDatabase(const std::string& path, std::string_view key,
                                 ListDatabase* lists);
// Clauses refer to code lists of `lists`.
TableLoadResult LoadRules(const std::string& path, std::string_view key, const ListDatabase& lists,
                          RuleTable* rules);
// Entries and groups refer to rules of `rules`.
TableLoadResult LoadTriggers(const std::string& path, std::string_view key, const RuleTable& rules,
                             TriggerTable* triggers);
TableLoadResult LoadCombinations(const std::string& path, std::string_view key,
                                 const RuleTable& rules, CombinationTable* combinations);
TableLoadResult LoadCodes(const std::string& path, std::string_view key, CodeTextTable* codes);

}  // namespace tessel

#endif  // TESSEL_REFDATA_TABLE_LOADERS_H_
