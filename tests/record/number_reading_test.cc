#include "record/number_reading.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tessel {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(NumberReadingTest, ReadAtoi) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},          {"0", 0},           {"42", 42},         {"0012", 12},
      {"-17", -17},     {"+17", 17},        {"  42", 42},       {"\t\n\v\f\r 7", 7},
      {"12abc", 12},    {"1.9", 1},         {"5 6", 5},         {"0x1A", 0},
      {"abc", 0},       {"   ", 0},         {"-", 0},           {"+", 0},
      {"- 5", 0},       {"+-5", 0},         {"--5", 0},         {"x12", 0},
      {"2147483647", kMax},                 {"-2147483648", kMin},
      // Past the 32-bit range the reading saturates rather than wrapping.
      {"2147483648", kMax},                 {"-2147483649", kMin},
      {"99999999999999999999999999", kMax}, {"-99999999999999999999999999", kMin},
      {"00000000000000000000000000000000000001", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAtoi(c.text), c.value) << '"' << c.text << '"';
  // Only the given characters are read: a view that stops before more digits.
  EXPECT_EQ(ReadAtoi(std::string_view("1234", 2)), 12);
}

TEST(NumberReadingTest, ParseLeadingInt32) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"42", true, 42},           {" 42x", true, 42},         {"\n-7", true, -7},
      {"+0", true, 0},            {"007", true, 7},           {"3.5", true, 3},
      {"2147483647", true, kMax}, {"-2147483648", true, kMin},
      {"", false, 0},             {"abc", false, 0},          {"-", false, 0},
      {"- 1", false, 0},          {"x1", false, 0},           {"2147483648", false, 0},
      {"-2147483649", false, 0},  {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    int32_t value = -99;
    EXPECT_EQ(ParseLeadingInt32(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(NumberReadingTest, ParseTableInt32) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"7", true, 7},           {"+5", true, 5},           {"-12", true, -12},
      {"000", true, 0},         {"-0", true, 0},           {"2147483647", true, kMax},
      {"-2147483648", true, kMin},
      // Nothing but a sign and digits: no blanks, no trailing text, no other forms.
      {"", false, 0},           {"-", false, 0},           {"+", false, 0},
      {" 5", false, 0},         {"5 ", false, 0},          {"1.5", false, 0},
      {"0x10", false, 0},       {"--1", false, 0},         {"+-1", false, 0},
      {"1e3", false, 0},        {"2147483648", false, 0},  {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    int32_t value = -99;
    EXPECT_EQ(ParseTableInt32(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(NumberReadingTest, DecimalText) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(7), "7");
  EXPECT_EQ(DecimalText(-5), "-5");
  EXPECT_EQ(DecimalText(int64_t{kMax} * 2), "4294967294");
  EXPECT_EQ(DecimalText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

}  // namespace
}  // namespace tessel
