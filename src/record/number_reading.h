// The three ways numbers are read from texts. Data items are texts, and each grouping rule says
// which reading it means; none of these throws.
#ifndef TESSEL_RECORD_NUMBER_READING_H_
#define TESSEL_RECORD_NUMBER_READING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// The C atoi reading: leading blanks, an optional sign, then digits up to the first other
// character; no digits gives 0. Values past the 32-bit range saturate instead of overflowing.
int32_t ReadAtoi(std::string_view text);

// The checked reading: leading blanks, an optional sign and at least one digit, trailing text
// ignored. False when there are no digits or the value is outside the 32-bit range.
bool ParseLeadingInt32(std::string_view text, int32_t* value);

// The reading of a number in a reference table: an optional sign and decimal digits, nothing
// else, within the 32-bit range. False for any other text, the empty one included.
bool ParseTableInt32(std::string_view text, int32_t* value);

// Plain decimal text of a 64-bit value (sums and differences of atoi readings).
std::string DecimalText(int64_t value);

}  // namespace tessel

#endif  // TESSEL_RECORD_NUMBER_READING_H_
