#include "criticalcare/weight_band.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace tessel {

namespace {

constexpr std::size_t kMaxDigitsEachSide = 3;

}  // namespace

bool IsWeightText(std::string_view text) {
  std::size_t before = 0;
  std::size_t after = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++(point ? after : before);
    } else {
      return false;
    }
  }
  return before <= kMaxDigitsEachSide && after <= kMaxDigitsEachSide;
}

bool ReadWeight(std::string_view text, float* weight) {
  // strtof needs a terminated text; the conversion reports what std::stof would throw for
  // (no conversion, or ERANGE) as false instead.
  const std::string terminated(text);
  const char* begin = terminated.c_str();
  char* end = nullptr;
  const int saved_errno = errno;
  errno = 0;
  const float value = std::strtof(begin, &end);
  const bool out_of_range = errno == ERANGE;
  errno = saved_errno;
  if (end == begin || out_of_range) return false;
  *weight = value;
  return true;
}

namespace {

// A weight text (see IsWeightText) with at least one digit, in thousandths of a kilogram.
int32_t Thousandths(std::string_view text) {
  int32_t whole = 0;
  int32_t fraction = 0;
  int32_t scale = 1000;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      point = true;
    } else if (!point) {
      whole = whole * 10 + (c - '0');
    } else {
      scale /= 10;
      fraction += (c - '0') * scale;
    }
  }
  return whole * 1000 + fraction;
}

}  // namespace

// A weight text has at most three decimals, and the band limits 0, 2 and 10 are exact in
// single precision, where neighbouring values lie far closer than a thousandth: so comparing
// the exact thousandths bands every text as comparing its single-precision value would, without
// the locale-dependent, slow string-to-float conversion for every critical care day.
std::string WeightBand(std::string_view text) {
  if (IsWeightText(text) && text.find_first_of("0123456789") != std::string_view::npos) {
    const int32_t weight = Thousandths(text);
    if (weight > 0 && weight <= 2000) return "0001_2000";
    if (weight > 2000 && weight < 10000) return "2001_9999";
  }
  return std::string(text);
}

}  // namespace tessel
