// A code list of the list database: each code's list value, found by the code's exact text.
// Nearly every code is one to eight bytes. Such a code is kept packed in one word, with its
// length and value beside it, in an array of cache lines searched by linear probing from the
// start of the line its hash picks, so that a search on a table set of a real year's size
// reads one line (two only when that line is full) and compares no text. The few other codes
// (empty, longer than a word) live in a small map that only such codes are searched in.
// Filled while the list database loads and only read afterwards: an insertion may move every
// entry, so addresses handed out are valid until the next insertion. Not thread-safe for
// insertion; concurrent readers need no lock.
#ifndef TESSEL_REFDATA_CODE_LIST_H_
#define TESSEL_REFDATA_CODE_LIST_H_

#include <cstddef>
#include <cstdint>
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
    uint32_t size = 0;   // the code's length; 0 marks a free slot of the word array
  };

  // The entry of `code`, or end() when the list lacks it.
  const Entry* find(std::string_view code) const {
    const std::size_t n = code.size();
    if (n - 1 >= kWordBytes) return FindLong(code);
    const uint64_t word = BytesAsWord(code.data(), n);
    if (lines_.empty()) return nullptr;
    std::size_t at = HomeLine(word, n);
    for (;;) {
      for (const Entry& entry : lines_[at].slots) {
        if (entry.word == word && entry.size == n) return &entry;
        if (entry.size == 0) return nullptr;
      }
      at = (at + 1) & line_mask_;
    }
  }
  const Entry* end() const { return nullptr; }

  // Adds `code` with `value` unless the list holds it already; the entry, and whether it was
  // added.
  std::pair<const Entry*, bool> emplace(std::string_view code, int32_t value);
  // Adds `code` or gives the entry it has the new value.
  void insert_or_assign(std::string_view code, int32_t value);

  std::size_t size() const { return word_codes_ + long_codes_.size(); }
  bool empty() const { return size() == 0; }

  // Asks for the cache line that a search of `code` reads first; changes nothing.
  void Prefetch(std::string_view code) const;

 private:
  static constexpr std::size_t kWordBytes = 8;
  static constexpr std::size_t kSlotsPerLine = 4;
  struct alignas(64) Line {
    Entry slots[kSlotsPerLine];
  };

  // The line where the search of a word code starts. REQUIRES: there are lines.
  std::size_t HomeLine(uint64_t word, std::size_t n) const {
    return static_cast<std::size_t>(HashCodeWord(word, n)) & line_mask_;
  }
  const Entry* FindLong(std::string_view code) const;
  // The slot of a word code: its own, or the free one that ends its probe.
  Entry& SlotOf(uint64_t word, std::size_t n);
  Entry& Insert(std::string_view code, int32_t value, bool* added);
  // Doubles the lines (to one line when there are none) and files every word code again.
  void Grow();

  std::vector<Line> lines_;
  std::size_t line_mask_ = 0;
  std::size_t word_codes_ = 0;
  // Codes that do not fit a word: the empty code and codes longer than eight bytes.
  boost::unordered_flat_map<std::string, Entry, StringHash, StringEqual> long_codes_;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_CODE_LIST_H_
