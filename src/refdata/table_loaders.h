// The six loaders, one per reference table file. Each empties its table and reads rows until
// the first row whose field count the file does not expect (the end of the file, an empty line,
// the filler after the last line), which ends the table without error. A row naming a list or
// a rule that the earlier tables lack is a fault that ends the whole load; the loader then
// returns at once, keeping the rows read so far.
#ifndef TESSEL_REFDATA_TABLE_LOADERS_H_
#define TESSEL_REFDATA_TABLE_LOADERS_H_

#include <string>
#include <string_view>

#include "refdata/reference_data.h"
#include "tablefile/table_reading.h"

namespace tessel {

// The three faults, worded as the table tools report them.
inline constexpr char kRuleListMissing[] = "InputRules - Rule list missing from list database";
inline constexpr char kTriggerRuleMissing[] = "ImportTriggers  - Rule missing from table";
inline constexpr char kCombinationRuleMissing[] = "ImportCombination - Rule missing from table";

// Each loader empties its table and reads the rows of `file`, which the caller has opened. False
// on a fault, with *error (when not null) in the style "RuleDefs.csv.enc, row 12: <fault>"; the
// table keeps the rows read before it. A row that ends the table early is no fault: the
// reading notes it as damage.
bool LoadValidationLists(TableReading* file, ValidationLists* lists, std::string* error);
bool LoadListDatabase(TableReading* file, ListDatabase* lists, std::string* error);
// Clauses refer to code lists of `lists`.
bool LoadRules(TableReading* file, const ListDatabase& lists, RuleTable* rules,
               std::string* error);
// Entries and groups refer to rules of `rules`.
bool LoadTriggers(TableReading* file, const RuleTable& rules, TriggerTable* triggers,
                  std::string* error);
bool LoadCombinations(TableReading* file, const RuleTable& rules, CombinationTable* combinations,
                      std::string* error);
bool LoadCodes(TableReading* file, CodeTextTable* codes, std::string* error);

}  // namespace tessel

#endif  // TESSEL_REFDATA_TABLE_LOADERS_H_
