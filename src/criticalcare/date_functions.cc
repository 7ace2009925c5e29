#include "criticalcare/date_functions.h"

#include "record/number_reading.h"

namespace tessel {

namespace {

constexpr std::size_t kDateLength = 8;

struct DateParts {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

// Reads characters 1-4, 5-6 and 7-8 each as a leading integer (blanks and a sign accepted,
// stopping at the first other character). False when the text is not eight characters long
// or a part holds no number at all.
bool ReadDateParts(std::string_view text, DateParts* parts) {
  if (text.size() != kDateLength) return false;
  // Dates are nearly always eight digits, which read as they stand.
  int32_t digits[kDateLength];
  bool all_digits = true;
  for (std::size_t i = 0; i < kDateLength; ++i) {
    digits[i] = text[i] - '0';
    all_digits = all_digits && digits[i] >= 0 && digits[i] <= 9;
  }
  if (all_digits) {
    parts->year = ((digits[0] * 10 + digits[1]) * 10 + digits[2]) * 10 + digits[3];
    parts->month = digits[4] * 10 + digits[5];
    parts->day = digits[6] * 10 + digits[7];
    return true;
  }
  return ParseLeadingInt32(text.substr(0, 4), &parts->year) &&
         ParseLeadingInt32(text.substr(4, 2), &parts->month) &&
         ParseLeadingInt32(text.substr(6, 2), &parts->day);
}

bool IsLeapYear(int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

bool IsValidDate(int32_t year, int32_t month, int32_t day) {
  if (year < 1583 || year > 4999) return false;
  if (month < 1 || month > 12) return false;
  if (day < 1 || day > 31) return false;
  if (day == 31 && (month == 2 || month == 4 || month == 6 || month == 9 || month == 11)) {
    return false;
  }
  if (month == 2) {
    if (day >= 30) return false;
    if (day == 29 && !IsLeapYear(year)) return false;
  }
  return true;
}

int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  const int64_t a = (14 - month) / 12;
  const int64_t y2 = year + 4800 - a;
  const int64_t m2 = month + 12 * a - 3;
  return day + (153 * m2 + 2) / 5 + 365 * y2 + y2 / 4 - y2 / 100 + y2 / 400 - 32045;
}

int64_t DaysBetween(std::string_view start, std::string_view end) {
  DateParts s;
  DateParts e;
  // A text that cannot be read at all counts as no difference, unlike an impossible date.
  if (!ReadDateParts(start, &s) || !ReadDateParts(end, &e)) return 0;
  if (!IsValidDate(s.year, s.month, s.day) || !IsValidDate(e.year, e.month, e.day)) return -1;
  return DayNumber(e.year, e.month, e.day) - DayNumber(s.year, s.month, s.day);
}

bool IsValidDateText(std::string_view text) {
  DateParts parts;
  return ReadDateParts(text, &parts) && IsValidDate(parts.year, parts.month, parts.day);
}

}  // namespace tessel
