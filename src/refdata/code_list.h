// A code list of the list database: each code's list value, found by the code's exact text.
// Nearly every code is one to eight bytes. Such a code is kept packed in one word, with its
// length and value beside it, in 16-byte entries, so that a code found costs one line of
// entries and no text compare. Most searches in rules are for codes a list lacks; they read
// only a byte of hash a slot, kept apart from the entries, so that a list's absences stay in
// the cache as densely as its codes allow. The few other codes (empty, longer than a word) are
// kept apart and searched only for such codes. Filled while the list database loads and only
// read afterwards: an insertion may move every entry, so addresses handed out are valid until
// the next insertion. Not thread-safe for insertion; concurrent readers need no lock.
#ifndef TESSEL_REFDATA_CODE_LIST_H_
#define TESSEL_REFDATA_CODE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"
#include "refdata/code_hash.h"

namespace tessel {

class CodeList {
 public:
  // A code's entry. Its list value is `second`, as a map's mapped value is, so that an entry
  // found reads the way a map's does.
  struct Entry {
    uint64_t word = 0;   // the code's bytes as BytesAsWord packs them
    int32_t second = 0;  // the list value: -1 when the cell was empty or no number
    uint32_t size = 0;   // the code's length
  };

  // The entry of `code`, or end() when the list lacks it.
  const Entry* find(std::string_view code) const {
    const std::size_t n = code.size();
    if (n - 1 >= kWordBytes) {
      // Blank positions of a list are searched too; a list rarely holds the empty code.
      if (n == 0) return has_empty_code_ ? &empty_code_ : nullptr;
      return long_codes_.empty() ? nullptr : FindLong(code);
    }
    if (tags_.empty()) return nullptr;
    const uint64_t word = BytesAsWord(code.data(), n);
    const uint64_t hash = HashCodeWord(word, n);
    const uint64_t tag_in_each_slot = TagOf(hash) * kEachByte;
    std::size_t group = GroupOf(hash);
    for (;;) {
      const uint64_t tags = tags_[group];
      for (uint64_t match = ZeroBytes(tags ^ tag_in_each_slot); match != 0;
           match &= match - 1) {
        const Entry& entry = entries_[group].slots[SlotOfBit(match)];
        if (entry.word == word && entry.size == n) return &entry;
      }
      if (FreeSlots(tags) != 0) return nullptr;
      group = (group + 1) & group_mask_;
    }
  }
  const Entry* end() const { return nullptr; }

  // Adds `code` with `value` unless the list holds it already; the entry, and whether it was
  // added.
  std::pair<const Entry*, bool> emplace(std::string_view code, int32_t value);
  // Adds `code` or gives the entry it has the new value.
  void insert_or_assign(std::string_view code, int32_t value);

  std::size_t size() const { return word_codes_ + has_empty_code_ + long_codes_.size(); }
  bool empty() const { return size() == 0; }

  // Asks for the cache lines that a search of `code` reads first; changes nothing.
  void Prefetch(std::string_view code) const;

 private:
  static constexpr std::size_t kWordBytes = 8;
  // Slots in a group: one tag byte each, read as one word.
  static constexpr std::size_t kSlots = 8;
  static constexpr uint64_t kEachByte = 0x0101010101010101ull;
  static constexpr uint64_t kHighBits = 0x8080808080808080ull;

  // A slot's tag: seven bits of the hash under a high bit that a free slot, 0, lacks.
  static uint64_t TagOf(uint64_t hash) { return (hash >> 57) | 0x80; }
  std::size_t GroupOf(uint64_t hash) const {
    return static_cast<std::size_t>(hash) & group_mask_;
  }
  static uint64_t FreeSlots(uint64_t tags) { return ~tags & kHighBits; }
  // The high bit of each byte of `x` that is zero. A borrow can also mark a byte above a zero
  // one; such a false match is checked against the entry and passed over, and whether any byte
  // is zero comes out exact.
  static uint64_t ZeroBytes(uint64_t x) { return (x - kEachByte) & ~x & kHighBits; }
  static std::size_t SlotOfBit(uint64_t bits) {
    return static_cast<std::size_t>(__builtin_ctzll(bits)) / 8;
  }

  const Entry* FindLong(std::string_view code) const;
  Entry& Insert(std::string_view code, int32_t value, bool* added);
  // Files a word code that the list lacks in the first free slot of its probe.
  Entry& Place(uint64_t word, std::size_t n, uint64_t hash);
  // Doubles the groups (to one group when there are none) and files every word code again.
  void Grow();

  // A group's entries, on lines of their own.
  struct alignas(64) EntryGroup {
    Entry slots[kSlots];
  };

  std::vector<uint64_t> tags_;  // kSlots tag bytes for each group, byte i for slot i
  std::vector<EntryGroup> entries_;
  std::size_t group_mask_ = 0;
  std::size_t word_codes_ = 0;
  bool has_empty_code_ = false;
  Entry empty_code_;
  // Codes longer than a word.
  boost::unordered_flat_map<std::string, Entry, StringHash, StringEqual> long_codes_;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CODE_LIST_H_
