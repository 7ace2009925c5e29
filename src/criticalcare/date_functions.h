// Calendar arithmetic on the eight-character dates (YYYYMMDD) of critical care records.
// Plain functions over texts and integers; they keep no state and never throw.
#ifndef TESSEL_CRITICALCARE_DATE_FUNCTIONS_H_
#define TESSEL_CRITICALCARE_DATE_FUNCTIONS_H_

#include <cstdint>
#include <string_view>

namespace tessel {

// A Gregorian date with the year in 1583..4999 (the calendar's first full year onward).
bool IsValidDate(int32_t year, int32_t month, int32_t day);

// The Julian day number of a date, by the integer formula; meaningful for valid dates.
int64_t DayNumber(int64_t year, int64_t month, int64_t day);

// Days from `start` to `end` (negative when `end` comes first). Texts that are not eight
// characters long, or whose year, month or day part holds no leading number, give 0;
// a date outside the calendar gives -1.
int64_t DaysBetween(std::string_view start, std::string_view end);

// An eight-character text whose three parts read as a valid date.
bool IsValidDateText(std::string_view text);

}  // namespace tessel

#endif  // TESSEL_CRITICALCARE_DATE_FUNCTIONS_H_
