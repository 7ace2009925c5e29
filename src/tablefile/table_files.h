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

// Which field counts a file's rows have: exactly `count`, or at least `count`. The first row
// that has another count ends the table.
struct RowShape {
  int count;
  bool or_more;
  bool Accepts(int n) const { return or_more ? n >= count : n == count; }
};

struct TableFile {
  std::string_view stem;  // "Lists": enciphered as Lists.csv.enc, plain as Lists.csv
  CsvDialect dialect;
  RowShape shape;

  std::string EncipheredName() const { return std::string(stem) + ".csv.enc"; }
  std::string PlainName() const { return std::string(stem) + ".csv"; }
};

inline constexpr std::size_t kTableFileCount = 6;

inline constexpr TableFile kTableFiles[kTableFileCount] = {
    {"ValidationLists", kDefaultDialect, {2, false}},
    {"Lists", kDefaultDialect, {3, false}},
    {"RuleDefs", kDefaultDialect, {7, false}},
    {"TriggerAndRulesToHrg", kHeaderDialect, {8, true}},
    {"Combination", kHeaderDialect, {3, false}},
    {"Code", kDefaultDialect, {4, false}},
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
