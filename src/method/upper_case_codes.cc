#include "method/upper_case_codes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessel {

namespace {

// Whether any of the four bytes of `word` is an ASCII lower-case letter. Each byte's low seven
// bits are compared with 'a' and 'z' by additions that cannot carry into the next byte; a byte
// of 0x80 and above is no letter, whatever its low bits.
bool HasLowerCase(uint32_t word) {
  constexpr uint32_t kLowBits = 0x7F7F7F7Fu;
  constexpr uint32_t kHighBits = 0x80808080u;
  const uint32_t low = word & kLowBits;
  const uint32_t from_a = low + 0x01010101u * (0x80 - 'a');
  const uint32_t past_z = low + 0x01010101u * (0x80 - 'z' - 1);
  return (from_a & ~past_z & ~word & kHighBits) != 0;
}

uint32_t Load4(const char* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

// Codes arrive mostly in upper case already: a code of four to eight bytes is looked at in two
// loads that overlap, and left alone when neither holds a lower-case letter.
bool MayHoldLowerCase(std::string_view code) {
  const std::size_t n = code.size();
  if (n < 4 || n > 8) return true;
  const char* p = code.data();
  return HasLowerCase(Load4(p)) || HasLowerCase(Load4(p + n - 4));
}

}  // namespace

void UpperCaseCodes(StringList& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const Text& code = codes[i];
    if (!MayHoldLowerCase(code)) continue;
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    if (std::none_of(code.begin(), code.end(), is_lower)) continue;
    // The code is set anew rather than changed where it stands: its bytes may be the
    // request's own, which other texts may view. A code fits the buffer on the stack but for
    // the odd long one.
    char buffer[64];
    std::string longer;
    char* upper = buffer;
    if (code.size() > sizeof(buffer)) {
      longer.resize(code.size());
      upper = longer.data();
    }
    for (std::size_t j = 0; j < code.size(); ++j) {
      const char c = code[j];
      upper[j] = is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
    }
    codes.Set(i, std::string_view(upper, code.size()));
  }
}

}  // namespace tessel
