#include "refdata/clause_scan.h"

#include "record/number_reading.h"

namespace tessel {

bool ReadGatePosition(std::string_view text, std::size_t* position) {
  int32_t value = 0;
  if (!ParseTableInt32(text, &value) || value < 0) return false;
  *position = static_cast<std::size_t>(value);
  return true;
}

}  // namespace tessel
