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

// Up to eight bytes as one word, byte i in bits 8i..8i+7 and zero above (a text's tail for the
// hash below, a code packed for a table): two loads that overlap for four bytes or more, three
// single bytes (some the same) for fewer, rather than a loop a byte at a time. Where the loads overlap they bring the same byte to the same place.
inline uint64_t BytesAsWord(const char* p, std::size_t n) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  if (n >= 4) {
    uint32_t low;
    uint32_t high;
    std::memcpy(&low, b, 4);
    std::memcpy(&high, b + n - 4, 4);
    return uint64_t{low} | (uint64_t{high} << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  return uint64_t{b[0]} | (uint64_t{b[n / 2]} << (8 * (n / 2))) |
         (uint64_t{b[n - 1]} << (8 * (n - 1)));
}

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
  return Fold(h ^ BytesAsWord(p, n), kTailFactor);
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
