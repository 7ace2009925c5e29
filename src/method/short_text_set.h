// A set of texts of at most seven bytes each, as most validation lists are (codes of a few
// characters), kept as one 64-bit word a text: its bytes and its length. A search packs the
// text and looks the word up, with no hash of the text and no compare of bytes, and the set
// is a quarter of the size of one of strings, so a large list misses the cache less. Answers
// exactly as a search of the texts it was made from.
#ifndef TESSEL_METHOD_SHORT_TEXT_SET_H_
#define TESSEL_METHOD_SHORT_TEXT_SET_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include <boost/unordered/unordered_flat_set.hpp>

#include "refdata/reference_data.h"

namespace tessel {

class ShortTextSet {
 public:
  static constexpr std::size_t kMaxLength = 7;

  // False, leaving the set empty, when some text of `texts` is longer than kMaxLength.
  bool Assign(const ValidationList& texts);

  bool contains(std::string_view text) const {
    return text.size() <= kMaxLength && words_.contains(Pack(text));
  }

 private:
  // The length in the top byte, the bytes below it in order; the rest zero. Two texts of at
  // most seven bytes have the same word exactly when they are the same text.
  static uint64_t Pack(std::string_view text) {
    const std::size_t n = text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    uint64_t word = 0;
    if (n >= 4) {
      // Two four-byte loads that overlap cover four to seven bytes; shared bytes agree.
      uint32_t low;
      uint32_t high;
      std::memcpy(&low, p, 4);
      std::memcpy(&high, p + n - 4, 4);
      word = uint64_t{low} | (uint64_t{high} << (8 * (n - 4)));
    } else if (n > 0) {
      word = uint64_t{p[0]} | (uint64_t{p[n / 2]} << (8 * (n / 2))) |
             (uint64_t{p[n - 1]} << (8 * (n - 1)));
    }
    return word | (uint64_t{n} << 56);
  }

  boost::unordered_flat_set<uint64_t> words_;
};

}  // namespace tessel

#endif  // TESSEL_METHOD_SHORT_TEXT_SET_H_
