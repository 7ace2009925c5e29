#include "method/short_text_set.h"

namespace tessel {

namespace {

// The most texts a list may hold and still get the emptier table.
constexpr std::size_t kRoomyListLimit = 4096;

}  // namespace

bool ShortTextSet::Assign(const ValidationList& texts) {
  slots_.assign(1, kEmpty);
  mask_ = 0;
  for (const std::string& text : texts) {
    if (text.size() > kMaxLength) return false;
  }
  // At most a third full keeps the runs of taken slots short, so that a miss, the common
  // answer for a wrong code, stops within a probe or two as well. A list of thousands of codes
  // (diagnoses, procedures) is let fill up to two thirds instead: its table is past the first
  // cache levels either way, where a probe costs a miss whatever the fill, and so it takes no
  // more memory than the hash set of words it replaces.
  const std::size_t n = texts.size();
  const std::size_t least = n <= kRoomyListLimit ? 3 * n + 1 : n + n / 2 + 1;
  std::size_t size = 1;
  while (size < least) size *= 2;
  std::vector<uint64_t> slots(size, kEmpty);
  const std::size_t mask = size - 1;
  slots_.swap(slots);
  mask_ = mask;
  for (const std::string& text : texts) {
    const uint64_t word = Pack(text);
    std::size_t slot = SlotOf(word);
    while (slots_[slot] != kEmpty && slots_[slot] != word) slot = (slot + 1) & mask_;
    slots_[slot] = word;
  }
  return true;
}

}  // namespace tessel
