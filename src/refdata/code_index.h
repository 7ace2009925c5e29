// The trigger codes of the loaded tables, interned once: a code's slot is one cache line that
// holds its text and, for nearly every code, where its groups lie in each trigger code table
// that files it (in the store's packed block). Steps that look one code up in several trigger
// tables, as the admitted care and unbundling steps do, find it in the same line each time.
//
// Contract: filled by the store that loaded the tables (collection by collection, then Seal),
// only read afterwards. A code is its exact text: no case folding and no trimming, as in the
// tables' own maps. Answers what those maps answered when the index was sealed; the store
// forgets the index before its tables are changed by hand.
#ifndef TESSEL_REFDATA_CODE_INDEX_H_
#define TESSEL_REFDATA_CODE_INDEX_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"

namespace tessel {

struct TriggerGroup;
// A trigger code's groups in file order. Loaded ones live in the store's packed block
// (packed_trigger_groups.h); built ones on the ordinary heap.
using GroupList = std::pmr::vector<TriggerGroup>;

class CodeIndex;

// Where a keyed table stands in the index of the store that loaded it. A table built by hand,
// or changed since, has no index and is searched in its own map.
struct CodeIndexTag {
  const CodeIndex* index = nullptr;
  uint32_t collection = 0;
};

// A table of codes that may be answered from the index: the map or set itself, and its tag.
template <typename Table>
struct IndexedTable : Table {
  using Table::Table;
  CodeIndexTag index_tag;
};

// One code's place in one collection: where its groups lie in the packed block.
struct CodeMembership {
  uint32_t collection = 0;
  uint32_t offset = 0;
};

class CodeIndex {
 public:
  // Opens the next collection; the codes added until the next call belong to it. Returns its
  // number for the table's tag.
  uint32_t BeginCollection();
  // Files `code` under the open collection, with the offset of its groups; a code is added at
  // most once per collection.
  void AddGroups(std::string_view code, uint32_t offset);
  // Where the offsets of AddGroups count from.
  void SetGroupBlock(const std::byte* block) { group_block_ = block; }
  // Lays every code out in its slot. Nothing is found before.
  void Seal();
  void Clear();

  // `code`'s membership of `collection`; nullptr when the code is not in it.
  const CodeMembership* Find(uint32_t collection, std::string_view code) const {
    const Slot* slot = FindSlot(code);
    if (!slot) return nullptr;
    const CodeMembership* m = slot->count <= kInline ? slot->members : &overflow_[slot->first];
    const CodeMembership* end = m + slot->count;
    // A code filed in many tables (a specialty, a flag) is searched by halves.
    if (slot->count > kScanned) {
      m = std::lower_bound(m, end, collection,
                           [](const CodeMembership& a, uint32_t c) { return a.collection < c; });
      return m != end && m->collection == collection ? m : nullptr;
    }
    for (; m != end && m->collection <= collection; ++m) {
      if (m->collection == collection) return m;
    }
    return nullptr;
  }
  // The groups of a trigger code table's membership.
  const GroupList* GroupsOf(const CodeMembership& membership) const {
    return reinterpret_cast<const GroupList*>(group_block_ + membership.offset);
  }

  std::size_t code_count() const { return code_count_; }
  std::size_t membership_count() const { return membership_count_; }
  // The memory the index holds.
  std::size_t HeldBytes() const;

 private:
  static constexpr uint32_t kInline = 5;
  static constexpr uint32_t kScanned = 8;
  static constexpr std::size_t kInlineKey = 8;

  // One code: its text (inline when short, else in long_keys_), and its memberships in
  // collection order, inline when they fit (almost always: a code is in few trigger tables),
  // else in overflow_. One cache line.
  struct alignas(64) Slot {
    uint32_t tag = 0;  // 0: empty
    uint32_t count = 0;
    uint32_t first = 0;  // where the memberships begin in overflow_, when not inline
    uint32_t key_size = 0;
    char key[kInlineKey] = {};  // or the offset of the text in long_keys_
    CodeMembership members[kInline];
  };
  static_assert(sizeof(Slot) == 64, "a code's slot is one cache line");

  struct PendingMembership {
    uint32_t code = 0;
    CodeMembership membership;
  };

  // The slot comes from the hash's top bits and the tag from its low ones: short numeric codes
  // ("1", "2", ...) differ little in the low bits, and would crowd together in the table.
  static uint32_t TagOf(std::size_t hash) { return static_cast<uint32_t>(hash) | 1u; }
  std::size_t HomeOf(std::size_t hash) const {
    return static_cast<std::size_t>(static_cast<uint64_t>(hash) >> shift_);
  }
  std::string_view KeyOf(const Slot& slot) const {
    if (slot.key_size <= kInlineKey) return std::string_view(slot.key, slot.key_size);
    uint64_t offset = 0;
    std::memcpy(&offset, slot.key, sizeof(offset));
    return std::string_view(long_keys_.data() + offset, slot.key_size);
  }
  const Slot* FindSlot(std::string_view code) const {
    if (slots_.empty()) return nullptr;
    const std::size_t hash = StringHash()(code);
    const uint32_t tag = TagOf(hash);
    // A short code is compared as one word: inline keys are padded with zeros.
    uint64_t word = 0;
    if (code.size() <= kInlineKey) std::memcpy(&word, code.data(), code.size());
    for (std::size_t i = HomeOf(hash);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.tag == 0) return nullptr;
      if (slot.tag != tag || slot.key_size != code.size()) continue;
      if (code.size() <= kInlineKey) {
        uint64_t key = 0;
        std::memcpy(&key, slot.key, sizeof(key));
        if (key == word) return &slot;
      } else if (KeyOf(slot) == code) {
        return &slot;
      }
    }
  }
  void Pend(std::string_view code, CodeMembership membership);

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::string long_keys_;
  std::vector<CodeMembership> overflow_;
  const std::byte* group_block_ = nullptr;
  std::size_t code_count_ = 0;
  std::size_t membership_count_ = 0;
  // Only while the index is filled: each code seen so far with its number in the order seen,
  // and the memberships in the order they came.
  boost::unordered_flat_map<std::string, uint32_t, StringHash, StringEqual> numbers_;
  std::vector<PendingMembership> pending_;
  uint32_t collections_ = 0;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CODE_INDEX_H_
