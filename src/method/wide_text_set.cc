#include "method/wide_text_set.h"

namespace tessel {

bool WideTextSet::Assign(const ValidationList& texts) {
  slots_.assign(1, Slot{0, kEmpty});
  mask_ = 0;
  for (const std::string& text : texts) {
    if (text.size() > kMaxLength) return false;
  }
  // Two thirds full at most: the lists this set is for hold thousands of codes, past the
  // first cache levels however roomy, where a probe costs a miss whatever the fill.
  const std::size_t least = texts.size() + texts.size() / 2 + 1;
  std::size_t size = 1;
  while (size < least) size *= 2;
  std::vector<Slot> slots(size, Slot{0, kEmpty});
  slots_.swap(slots);
  mask_ = size - 1;
  for (const std::string& text : texts) {
    const Slot packed = Pack(text);
    std::size_t slot = SlotOf(packed);
    while (slots_[slot].high != kEmpty &&
           !(slots_[slot].low == packed.low && slots_[slot].high == packed.high)) {
      slot = (slot + 1) & mask_;
    }
    slots_[slot] = packed;
  }
  return true;
}

}  // namespace tessel
