#include "tablefile/table_key.h"

namespace tessel {

// TESSEL_TABLE_KEY_TEXT comes from the build configuration, which checks it as well; this is
// the guard for a build that passes it some other way.
static_assert(sizeof(TESSEL_TABLE_KEY_TEXT) - 1 == kTableKeyLength,
              "the table key has the wrong length");

std::string_view TableKey() { return TESSEL_TABLE_KEY_TEXT; }

}  // namespace tessel
