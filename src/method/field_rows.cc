#include "method/field_rows.h"

namespace tessel {

void AddFieldRows(EpisodeValidator& validator, const FieldRow* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const FieldRow& row = rows[i];
    validator.AddField(row.name, row.list, row.allow_blank, row.default_value, row.error_field,
                       row.flag_field);
  }
}

}  // namespace tessel
