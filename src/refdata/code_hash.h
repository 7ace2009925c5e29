// The hash of the reference tables that grouping searches with a request's codes (code lists,
// trigger tables and the indexes built over them). Nearly every key is a code of four to eight
// bytes, which this takes in two loads that overlap and folds with one multiplication, where
// a hash for texts of any length gathers the bytes past the last whole word one at a time.
// Longer keys are hashed as any text. Well mixed, so the Boost containers skip their own
// mixing; accepts std::string_view as well as std::string.
#ifndef TESSEL_REFDATA_CODE_HASH_H_
#define TESSEL_REFDATA_CODE_HASH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "record/string_hash.h"

namespace tessel {

// The hash of a code of `n` bytes, at most eight, packed by BytesAsWord into `word`.
inline uint64_t HashCodeWord(uint64_t word, std::size_t n) {
  // The bytes in order, each in its own place; with the length mixed in, two keys that
  // differ anywhere give different words.
  constexpr uint64_t kLengthFactor = 0xBF58476D1CE4E5B9ull;
  constexpr uint64_t kWordFactor = 0x94D049BB133111EBull;
  const unsigned __int128 product =
      static_cast<unsigned __int128>(word ^ (n * kLengthFactor)) * kWordFactor;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

struct CodeHash {
  using is_transparent = void;
  using is_avalanching = void;

  std::size_t operator()(std::string_view s) const {
    const std::size_t n = s.size();
    if (n > 8) return StringHash()(s);
    return static_cast<std::size_t>(HashCodeWord(BytesAsWord(s.data(), n), n));
  }
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CODE_HASH_H_
