#include "refdata/clause_scan.h"

#include "record/number_reading.h"

namespace tessel {

bool ReadGatePosition(std::string_view text, int32_t* position) {
  return ParseTableInt32(text, position);
}

}  // namespace tessel
