// Where the counts of texts counted lately are kept in a run summary's tally, found again by a
// look at the text itself rather than by a key built and hashed: a run reports few distinct
// HRGs and errors, each many times. A text is one or two parts (an HRG; an error's field and
// message). The counts are held as pointers into the tally, which never loses or moves an
// entry, so they stay good while the tally lives; a copy starts with none, since what it
// holds points into one summary's tallies. A look that misses says nothing of the tally.
// Not thread-safe.
#ifndef TESSEL_TOOLS_RECENT_COUNTS_H_
#define TESSEL_TOOLS_RECENT_COUNTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::tools {

class RecentCounts {
 public:
  RecentCounts() = default;
  RecentCounts(const RecentCounts&) {}
  RecentCounts& operator=(const RecentCounts&) {
    slots_ = {};
    return *this;
  }
  // The count of the texts (an HRG and "", or an error's field and message), or null.
  uint64_t* Find(std::string_view first, std::string_view second) const {
    const Slot& slot = slots_[SlotOf(first, second)];
    return slot.count && slot.first == first && slot.second == second ? slot.count : nullptr;
  }
  // REQUIRES: `count` is where the tally keeps the count of these texts.
  void Keep(std::string_view first, std::string_view second, uint64_t* count) {
    Slot& slot = slots_[SlotOf(first, second)];
    slot.first.assign(first);
    slot.second.assign(second);
    slot.count = count;
  }

 private:
  static constexpr std::size_t kSlots = 256;
  struct Slot {
    std::string first;
    std::string second;
    uint64_t* count = nullptr;
  };
  // A few bytes of each text and their lengths: enough to tell apart most HRGs and errors.
  static std::size_t Mix(std::size_t into, std::string_view text) {
    into = into * 31 + text.size();
    if (text.empty()) return into;
    const std::size_t size = text.size();
    for (std::size_t at : {std::size_t{0}, size / 4, size / 2, size * 3 / 4, size - 1}) {
      into = into * 31 + static_cast<unsigned char>(text[at]);
    }
    return into;
  }
  static std::size_t SlotOf(std::string_view first, std::string_view second) {
    return Mix(Mix(0, first), second) % kSlots;
  }

  std::array<Slot, kSlots> slots_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_RECENT_COUNTS_H_
