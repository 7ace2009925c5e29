#include "method/field_definition.h"

namespace tessel {

bool FieldDefinition::AcceptsFromLongerValues(std::string_view text) const {
  if (wide_values) return wide_values->contains(text);
  return valid_values->contains(text);
}

}  // namespace tessel
