// A set of texts of at most fifteen bytes each, for the validation lists that hold a few codes
// too long for ShortTextSet (the big diagnosis and procedure lists of a full table set): each
// text is kept as two 64-bit words, its bytes and its length, in an open-addressed table of
// word pairs. A search packs the text and compares words, with no hash of the bytes and no
// string compare, and reads one sixteen-byte slot where a hash set of strings reads a group
// of tags and then the string. Answers exactly as a search of the texts it was made from.
#ifndef TESSEL_METHOD_WIDE_TEXT_SET_H_
#define TESSEL_METHOD_WIDE_TEXT_SET_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "record/string_hash.h"
#include "refdata/cache_hint.h"
#include "refdata/reference_data.h"

namespace tessel {

class WideTextSet {
 public:
  static constexpr std::size_t kMaxLength = 15;

  // False, leaving the set empty, when some text of `texts` is longer than kMaxLength.
  bool Assign(const ValidationList& texts);

  bool contains(std::string_view text) const {
    if (text.size() > kMaxLength) return false;
    const Slot packed = Pack(text);
    // The table always keeps an empty slot, so every probe sequence ends.
    for (std::size_t slot = SlotOf(packed);; slot = (slot + 1) & mask_) {
      const Slot& held = slots_[slot];
      if (held.low == packed.low && held.high == packed.high) return true;
      if (held.high == kEmpty) return false;
    }
  }

  // Asks for the cache line that contains(text) reads first; changes nothing.
  void Prefetch(std::string_view text) const {
    if (text.size() > kMaxLength) return;
    PrefetchLine(&slots_[SlotOf(Pack(text))]);
  }

 private:
  // The first eight bytes in `low`; the rest in `high`, under the length in its top byte.
  struct Slot {
    uint64_t low;
    uint64_t high;
  };

  // A length byte of 0xFF in `high`: no packed text has it.
  static constexpr uint64_t kEmpty = ~uint64_t{0};

  std::size_t SlotOf(const Slot& packed) const {
    const uint64_t word = packed.low ^ (packed.high * 0xBF58476D1CE4E5B9ull);
    const unsigned __int128 product =
        static_cast<unsigned __int128>(word) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(static_cast<uint64_t>(product) ^
                                    static_cast<uint64_t>(product >> 64)) &
           mask_;
  }

  static uint64_t PackBytes(const unsigned char* p, std::size_t n) {
    return BytesAsWord(reinterpret_cast<const char*>(p), n);
  }

  // Two texts of at most fifteen bytes pack alike exactly when they are the same text.
  static Slot Pack(std::string_view text) {
    const std::size_t n = text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const uint64_t length = uint64_t{n} << 56;
    if (n < 8) return Slot{PackBytes(p, n), length};
    uint64_t low;
    std::memcpy(&low, p, 8);
    return Slot{low, PackBytes(p + 8, n - 8) | length};
  }

  // A power of two of slots, kEmpty in `high` where no text is; never empty itself.
  std::vector<Slot> slots_ = {Slot{0, kEmpty}};
  std::size_t mask_ = 0;
};

}  // namespace tessel

#endif  // TESSEL_METHOD_WIDE_TEXT_SET_H_
