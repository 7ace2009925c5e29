#include "method/short_text_set.h"

namespace tessel {

bool ShortTextSet::Assign(const ValidationList& texts) {
  slots_.assign(1, kEmpty);
  mask_ = 0;
  for (const std::string& text : texts) {
    if (text.size() > kMaxLength) return false;
  }
  // At most a third full keeps the runs of taken slots short, so that a miss, the common
  // answer for a wrong code, stops within a probe or two as well.
  std::size_t size = 1;
  while (size < 3 * texts.size() + 1) size *= 2;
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
