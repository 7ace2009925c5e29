#include "refdata/table_key.h"

namespace tessel {

// TESSEL_TABLE_KEY_TEXT comes from the build configuration.
std::string_view TableKey() { return TESSEL_TABLE_KEY_TEXT; }

}  // namespace tessel
