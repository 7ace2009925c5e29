// A method's validation rules written as a table, one row a field, instead of positional
// AddField calls: the row names its columns, and empty columns need not be spelled out. The
// rows are added in order; a row whose validation list is missing from the tables leaves that
// field unchecked and does not fail the method.
#ifndef TESSEL_METHOD_FIELD_ROWS_H_
#define TESSEL_METHOD_FIELD_ROWS_H_

#include <cstddef>
#include <memory>

#include "method/episode_validator.h"
#include "refdata/reference_data.h"

namespace tessel {

struct FieldRow {
  const char* name;
  const char* list;  // "" for a field checked for blanks only
  bool allow_blank;
  const char* default_value = "";  // replaces a value found invalid
  const char* error_field = "";    // reported instead of the name
  const char* flag_field = "";     // set to "F" when the value is invalid
};

void AddFieldRows(EpisodeValidator& validator, const FieldRow* rows, std::size_t count);

template <std::size_t N>
void AddFieldRows(EpisodeValidator& validator, const FieldRow (&rows)[N]) {
  AddFieldRows(validator, rows, N);
}

// A validator over `lists` holding `rows`.
template <std::size_t N>
std::unique_ptr<EpisodeValidator> MakeValidator(const ValidationLists& lists,
                                                const FieldRow (&rows)[N]) {
  auto validator = std::make_unique<EpisodeValidator>(lists);
  AddFieldRows(*validator, rows, N);
  return validator;
}

}  // namespace tessel

#endif  // TESSEL_METHOD_FIELD_ROWS_H_
