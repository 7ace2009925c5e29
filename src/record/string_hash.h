// Hash and equality for text keys that accept std::string_view as well as std::string, so that
// the record maps and the reference tables are searched with a request's code text without
// copying it into a string first.
//
// Nearly every step of grouping looks a short text up (an item name, a code in a code list), so
// the hash is built for short keys: eight bytes at a time, each folded in with one 64x64->128
// multiplication. The result is well mixed, which lets the Boost containers skip their own
// extra mixing step.
#ifndef TESSEL_RECORD_STRING_HASH_H_
#define TESSEL_RECORD_STRING_HASH_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessel {

namespace string_hash_detail {

inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t HashBytes(const char* p, std::size_t n) {
  constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t kWordFactor = 0xBF58476D1CE4E5B9ull;
  constexpr uint64_t kTailFactor = 0x94D049BB133111EBull;
  uint64_t h = kSeed ^ (n * kWordFactor);
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = Fold(h ^ word, kWordFactor);
  }
  uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  return Fold(h ^ tail, kTailFactor);
}

}  // namespace string_hash_detail

struct StringHash {
  using is_transparent = void;
  using is_avalanching = void;
  std::size_t operator()(std::string_view s) const {
    return static_cast<std::size_t>(string_hash_detail::HashBytes(s.data(), s.size()));
  }
};

// Whether two texts are the same. Keys are mostly a few bytes long, so up to sixteen bytes
// are compared inline, in loads that overlap, rather than by a call of memcmp.
inline bool SameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  auto load8 = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  };
  auto load4 = [](const char* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
  };
  if (n >= 8) {
    if (n > 16) return std::memcmp(p, q, n) == 0;
    return ((load8(p) ^ load8(q)) | (load8(p + n - 8) ^ load8(q + n - 8))) == 0;
  }
  if (n >= 4) return ((load4(p) ^ load4(q)) | (load4(p + n - 4) ^ load4(q + n - 4))) == 0;
  if (n == 0) return true;
  return p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1];
}

struct StringEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

}  // namespace tessel

#endif  // TESSEL_RECORD_STRING_HASH_H_
