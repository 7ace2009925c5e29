// The six reference table files a table folder holds, in the order they are loaded (rules need
// the list database; triggers and combinations need the rules), with how each splits into rows.
// Everything that names the files (the store, the tessel command, the build, the tests) takes
// them from here. The build reads the names from the rows of kTableFiles below, so keep one
// file to a line in that shape.
#ifndef TESSEL_TABLEFILE_TABLE_FILES_H_
#define TESSEL_TABLEFILE_TABLE_FILES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tablefile/csv_dialect.h"

namespace tessel {

struct TableFile {
  std::string_view stem;  // "Lists": enciphered as Lists.csv.enc, plain as Lists.csv
  CsvDialect dialect;

  std::string EncipheredName() const { return std::string(stem) + ".csv.enc"; }
  std::string PlainName() const { return std::string(stem) + ".csv"; }
};

inline constexpr std::size_t kTableFileCount = 6;

inline constexpr TableFile kTableFiles[kTableFileCount] = {
    {"ValidationLists", kDefaultDialect},
    {"Lists", kDefaultDialect},
    {"RuleDefs", kDefaultDialect},
    {"TriggerAndRulesToHrg", kHeaderDialect},
    {"Combination", kHeaderDialect},
    {"Code", kDefaultDialect},
};

// Positions in kTableFiles, for the code that reads one particular file.
enum TableFileIndex : std::size_t {
  kValidationListsFile = 0,
  kListsFile = 1,
  kRuleDefsFile = 2,
  kTriggersFile = 3,
  kCombinationFile = 4,
  kCodeFile = 5,
};

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_TABLE_FILES_H_
