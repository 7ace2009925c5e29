#include "criticalcare/weight_band.h"

#include <cerrno>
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

std::string WeightBand(std::string_view text) {
  float weight = 0.0f;
  if (IsWeightText(text) && ReadWeight(text, &weight)) {
    if (weight > 0.0f && weight <= 2.0f) return "0001_2000";
    if (weight > 2.0f && weight < 10.0f) return "2001_9999";
  }
  return std::string(text);
}

}  // namespace tessel
