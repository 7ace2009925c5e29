// How a table file splits into rows and fields: whether its first line is a header to skip,
// the field separator and the quote character. Quotes only toggle quoting (there is no escape),
// and rows end at a line feed alone.
#ifndef TESSEL_TABLEFILE_CSV_DIALECT_H_
#define TESSEL_TABLEFILE_CSV_DIALECT_H_

#include <cstdint>

namespace tessel {

struct CsvDialect {
  uint8_t has_header = 0;  // non-zero: the first line is skipped on open
  char delimiter = ',';
  char quote = '"';
};

// The four headerless files.
inline constexpr CsvDialect kDefaultDialect{};
// The trigger and combination files, which open with a header line.
inline constexpr CsvDialect kHeaderDialect{1, ',', '"'};

}  // namespace tessel

#endif  // TESSEL_TABLEFILE_CSV_DIALECT_H_
