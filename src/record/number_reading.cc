#include "record/number_reading.h"

#include <limits>

namespace tessel {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads sign and digits from `i`; the magnitude is clamped just past the 32-bit range so that
// any number of digits can be read without overflow. Returns the count of digits read.
std::size_t ReadSignedDigits(std::string_view text, std::size_t i, int64_t* value) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr int64_t kClamp = int64_t{1} << 32;
  int64_t magnitude = 0;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    if (magnitude < kClamp) magnitude = magnitude * 10 + (text[i] - '0');
  }
  *value = negative ? -magnitude : magnitude;
  return digits;
}

bool InInt32Range(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

int32_t ReadAtoi(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  int64_t v = 0;
  ReadSignedDigits(text, i, &v);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

bool ParseLeadingInt32(std::string_view text, int32_t* value) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  int64_t v = 0;
  if (ReadSignedDigits(text, i, &v) == 0 || !InInt32Range(v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseTableInt32(std::string_view text, int32_t* value) {
  int64_t v = 0;
  std::size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  std::size_t digits = ReadSignedDigits(text, 0, &v);
  if (digits == 0 || start + digits != text.size() || !InInt32Range(v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

std::string DecimalText(int64_t value) { return std::to_string(value); }

}  // namespace tessel
