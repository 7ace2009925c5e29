#include "refdata/code_list.h"

#include "refdata/cache_hint.h"

namespace tessel {

std::pair<const CodeList::Entry*, bool> CodeList::emplace(std::string_view code,
                                                          int32_t value) {
  bool added = false;
  const Entry& entry = Insert(code, value, &added);
  return {&entry, added};
}

void CodeList::insert_or_assign(std::string_view code, int32_t value) {
  bool added = false;
  Insert(code, value, &added).second = value;
}

void CodeList::Prefetch(std::string_view code) const {
  const std::size_t n = code.size();
  if (n - 1 >= kWordBytes || tags_.empty()) return;
  const uint64_t hash = HashCodeWord(BytesAsWord(code.data(), n), n);
  const std::size_t group = GroupOf(hash);
  PrefetchLine(&tags_[group]);
  // A group's entries span two lines; the code's slot is known only once its tags are read.
  PrefetchLine(&entries_[group].slots[0]);
  PrefetchLine(&entries_[group].slots[kSlots - 1]);
}

const CodeList::Entry* CodeList::FindLong(std::string_view code) const {
  auto it = long_codes_.find(code);
  return it == long_codes_.end() ? nullptr : &it->second;
}

CodeList::Entry& CodeList::Insert(std::string_view code, int32_t value, bool* added) {
  const std::size_t n = code.size();
  if (n == 0) {
    *added = !has_empty_code_;
    if (*added) empty_code_ = Entry{0, value, 0};
    has_empty_code_ = true;
    return empty_code_;
  }
  if (n > kWordBytes) {
    auto [it, inserted] = long_codes_.try_emplace(std::string(code));
    if (inserted) it->second = Entry{0, value, static_cast<uint32_t>(n)};
    *added = inserted;
    return it->second;
  }
  const Entry* found = find(code);
  *added = found == nullptr;
  if (found) return const_cast<Entry&>(*found);
  // At most seven slots in eight are taken, so that an absent code's probe ends soon.
  if (8 * (word_codes_ + 1) > 7 * kSlots * entries_.size()) Grow();
  const uint64_t word = BytesAsWord(code.data(), n);
  Entry& entry = Place(word, n, HashCodeWord(word, n));
  entry.second = value;
  ++word_codes_;
  return entry;
}

CodeList::Entry& CodeList::Place(uint64_t word, std::size_t n, uint64_t hash) {
  std::size_t group = GroupOf(hash);
  for (;;) {
    const uint64_t free = FreeSlots(tags_[group]);
    if (free != 0) {
      const std::size_t slot = SlotOfBit(free);
      tags_[group] |= TagOf(hash) << (8 * slot);
      Entry& entry = entries_[group].slots[slot];
      entry.word = word;
      entry.size = static_cast<uint32_t>(n);
      return entry;
    }
    group = (group + 1) & group_mask_;
  }
}

void CodeList::Grow() {
  const std::vector<uint64_t> old_tags = std::move(tags_);
  const std::vector<EntryGroup> old_entries = std::move(entries_);
  const std::size_t groups = old_tags.empty() ? 1 : 2 * old_tags.size();
  tags_.assign(groups, 0);
  entries_.assign(groups, EntryGroup{});
  group_mask_ = groups - 1;
  for (std::size_t group = 0; group < old_tags.size(); ++group) {
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      if (((old_tags[group] >> (8 * slot)) & 0xFF) == 0) continue;
      const Entry& old = old_entries[group].slots[slot];
      Place(old.word, old.size, HashCodeWord(old.word, old.size)).second = old.second;
    }
  }
}

}  // namespace tessel
