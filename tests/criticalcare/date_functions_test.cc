#include "criticalcare/date_functions.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

struct DateCase {
  int32_t year, month, day;
  bool valid;
};

TEST(IsValidDateTest, CalendarBoundsAndMonthLengths) {
  const DateCase kCases[] = {
      {1583, 1, 1, true},    {1582, 12, 31, false}, {4999, 12, 31, true}, {5000, 1, 1, false},
      {2018, 0, 1, false},   {2018, 13, 1, false},  {2018, 1, 0, false},  {2018, 1, 32, false},
      {2018, 1, 31, true},   {2018, 3, 31, true},   {2018, 4, 31, false}, {2018, 6, 31, false},
      {2018, 9, 31, false},  {2018, 11, 31, false}, {2018, 12, 31, true}, {2018, 4, 30, true},
      {2018, 2, 28, true},   {2018, 2, 29, false},  {2016, 2, 29, true},  {2000, 2, 29, true},
      {1900, 2, 29, false},  {2100, 2, 29, false},  {2400, 2, 29, true},  {2016, 2, 30, false},
      {2016, 2, 31, false},  {-2018, 1, 1, false},
  };
  for (const DateCase& c : kCases) {
    EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DayNumberTest, KnownJulianDayNumbers) {
  EXPECT_EQ(DayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(DayNumber(1858, 11, 17), 2400001);
  EXPECT_EQ(DayNumber(2018, 3, 1) - DayNumber(2018, 2, 28), 1);
  EXPECT_EQ(DayNumber(2016, 3, 1) - DayNumber(2016, 2, 28), 2);
  EXPECT_EQ(DayNumber(2019, 1, 1) - DayNumber(2018, 1, 1), 365);
  EXPECT_EQ(DayNumber(4999, 12, 31) - DayNumber(1583, 1, 1), 1248033);
}

struct BetweenCase {
  const char* start;
  const char* end;
  int64_t days;
};

TEST(DaysBetweenTest, ReadsAndComparesTexts) {
  const BetweenCase kCases[] = {
      {"20180401", "20180401", 0},
      {"20180401", "20180410", 9},
      {"20180401", "20180331", -1},   // discharge first: a negative difference
      {"20171231", "20180101", 1},
      {"20160228", "20160301", 2},
      {"20180228", "20180229", -1},   // 29 February of a common year is no date
      {"20180229", "20180301", -1},
      {"2018040", "20180410", 0},     // seven characters: no difference at all
      {"20180401", "201804100", 0},
      {"", "20180410", 0},
      {"2018AB01", "20180410", 0},    // the month holds no number
      {"20180410", "2018041X", -9},   // day "1X" reads as 1, not as no number
      {"201X0401", "20180410", -1},   // year "201X" reads as 201, before the calendar
      {"-2018041", "20180410", -1},
      {" 2180401", "20180410", -1},   // year " 218" reads as 218
      {"2018+4+1", "20180410", 9},    // signed parts read as numbers
      {"2018 4 1", "20180402", 1},    // leading blanks are skipped in each part
      {"15830101", "49991231", 1248033},
  };
  for (const BetweenCase& c : kCases) {
    EXPECT_EQ(DaysBetween(c.start, c.end), c.days) << c.start << " .. " << c.end;
  }
}

TEST(IsValidDateTextTest, NeedsEightCharactersOfARealDate) {
  EXPECT_TRUE(IsValidDateText("20180401"));
  EXPECT_TRUE(IsValidDateText("20160229"));
  EXPECT_FALSE(IsValidDateText("20170229"));
  EXPECT_FALSE(IsValidDateText("2018041"));
  EXPECT_FALSE(IsValidDateText("201804011"));
  EXPECT_FALSE(IsValidDateText(""));
  EXPECT_FALSE(IsValidDateText("2018AB01"));
  EXPECT_FALSE(IsValidDateText("15821231"));
  EXPECT_FALSE(IsValidDateText("50000101"));
  EXPECT_TRUE(IsValidDateText("2018041X"));  // the day part is read up to its first non-digit
}

}  // namespace
}  // namespace tessel
