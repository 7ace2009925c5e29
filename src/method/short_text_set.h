// A set of texts of at most seven bytes each, as most validation lists are (codes of a few
// characters), kept as one 64-bit word a text: its bytes and its length. A search packs the
// text and probes an open-addressed table of words, with no hash of the text's bytes and no
// compare of them: one multiplication finds the slot, and a hit is mostly the first word
// tried, so a search touches one cache line where a general hash set touches two. The table
// is at most a third full (two thirds for a list of thousands), and a quarter of the size of
// one of strings. Answers exactly as a search of the texts it was made from.
#ifndef TESSEL_METHOD_SHORT_TEXT_SET_H_
#define TESSEL_METHOD_SHORT_TEXT_SET_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "record/string_hash.h"
#include "refdata/cache_hint.h"
#include "refdata/reference_data.h"

namespace tessel {

class ShortTextSet {
 public:
  static constexpr std::size_t kMaxLength = 7;

  // False, leaving the set empty, when some text of `texts` is longer than kMaxLength.
  bool Assign(const ValidationList& texts);

  bool contains(std::string_view text) const {
    if (text.size() > kMaxLength) return false;
    const uint64_t word = Pack(text);
    // The table always keeps an empty slot, so every probe sequence ends.
    for (std::size_t slot = SlotOf(word);; slot = (slot + 1) & mask_) {
      const uint64_t held = slots_[slot];
      if (held == word) return true;
      if (held == kEmpty) return false;
    }
  }

  // Asks for the cache line that contains(text) reads first, so that the searches of many
  // texts wait for their misses together rather than one after another. Changes nothing.
  void Prefetch(std::string_view text) const {
    if (text.size() > kMaxLength) return;
    PrefetchLine(&slots_[SlotOf(Pack(text))]);
  }

 private:
  // A length byte of 0xFF: no packed text has it.
  static constexpr uint64_t kEmpty = ~uint64_t{0};

  // The high and low halves of one 64x64->128 product, folded: every bit of the word moves the
  // low bits that pick the slot, whichever bytes the texts of a list differ in.
  std::size_t SlotOf(uint64_t word) const {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(word) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(static_cast<uint64_t>(product) ^
                                    static_cast<uint64_t>(product >> 64)) &
           mask_;
  }

  // The length in the top byte, the bytes below it in order; the rest zero. Two texts of at
  // most seven bytes have the same word exactly when they are the same text.
  static uint64_t Pack(std::string_view text) {
    const std::size_t n = text.size();
    const uint64_t word = BytesAsWord(text.data(), n);
    return word | (uint64_t{n} << 56);
  }

  // A power of two of slots, kEmpty where no word is; never empty itself.
  std::vector<uint64_t> slots_ = {kEmpty};
  std::size_t mask_ = 0;
};

}  // namespace tessel

#endif  // TESSEL_METHOD_SHORT_TEXT_SET_H_
