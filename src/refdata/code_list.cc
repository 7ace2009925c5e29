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
  if (n - 1 >= kWordBytes || lines_.empty()) return;
  PrefetchLine(&lines_[HomeLine(BytesAsWord(code.data(), n), n)]);
}

const CodeList::Entry* CodeList::FindLong(std::string_view code) const {
  if (long_codes_.empty()) return nullptr;
  auto it = long_codes_.find(code);
  return it == long_codes_.end() ? nullptr : &it->second;
}

CodeList::Entry& CodeList::SlotOf(uint64_t word, std::size_t n) {
  std::size_t at = HomeLine(word, n);
  for (;;) {
    for (Entry& entry : lines_[at].slots) {
      if (entry.size == 0 || (entry.word == word && entry.size == n)) return entry;
    }
    at = (at + 1) & line_mask_;
  }
}

CodeList::Entry& CodeList::Insert(std::string_view code, int32_t value, bool* added) {
  const std::size_t n = code.size();
  if (n - 1 >= kWordBytes) {
    auto [it, inserted] = long_codes_.try_emplace(std::string(code));
    if (inserted) it->second = Entry{0, value, static_cast<uint32_t>(n)};
    *added = inserted;
    return it->second;
  }
  const uint64_t word = BytesAsWord(code.data(), n);
  // At most half the slots are taken: most searches, the misses too, end in their first line.
  if (2 * (word_codes_ + 1) > lines_.size() * kSlotsPerLine) Grow();
  Entry& slot = SlotOf(word, n);
  *added = slot.size == 0;
  if (*added) {
    slot = Entry{word, value, static_cast<uint32_t>(n)};
    ++word_codes_;
  }
  return slot;
}

void CodeList::Grow() {
  std::vector<Line> old = std::move(lines_);
  lines_.assign(old.empty() ? 1 : 2 * old.size(), Line{});
  line_mask_ = lines_.size() - 1;
  for (const Line& line : old) {
    for (const Entry& entry : line.slots) {
      if (entry.size != 0) SlotOf(entry.word, entry.size) = entry;
    }
  }
}

}  // namespace tessel
