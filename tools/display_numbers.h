// How the tessel command writes numbers for people: counts with thousands separators, rates,
// and durations as minutes and seconds.
#ifndef TESSEL_TOOLS_DISPLAY_NUMBERS_H_
#define TESSEL_TOOLS_DISPLAY_NUMBERS_H_

#include <cstdint>
#include <string>

namespace tessel::tools {

// 1234567 -> "1,234,567".
std::string WithThousands(uint64_t value);

// Whole seconds as "m:ss", or "h:mm:ss" from an hour on; negative or absurd values give "?".
std::string ClockDuration(double seconds);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_DISPLAY_NUMBERS_H_
