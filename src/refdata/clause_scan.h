// Small pieces shared by rule evaluation and clause marking: which elements of a list a
// clause's `from`..`to` positions cover, membership in a clause's code list, and reading the
// gate trigger position. All are pure functions over their arguments; none allocates.
#ifndef TESSEL_REFDATA_CLAUSE_SCAN_H_
#define TESSEL_REFDATA_CLAUSE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include "refdata/reference_data.h"

namespace tessel {

// The single items that tell rules where the trigger code sits, and the dominant procedure.
inline constexpr std::string_view kGateTriggerFieldItem = "GateTriggerField";
inline constexpr std::string_view kGateTriggerPosItem = "GateTriggerPos";
inline constexpr std::string_view kDgvpItem = "DGVP";

// A set that lives inline while it is small: the nest's list values and the distinct codes of
// a sum stay far below the inline size for any real code list, so evaluation does not touch
// the heap.
template <typename T>
using SmallSet = boost::container::small_flat_set<T, 16>;

// The 0-based half-open index range [begin, end) of a list of `size` elements covered by the
// 1-based positions `from`..`to`. Empty when `to` < `from` or the positions miss the list.
struct IndexRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool empty() const { return begin >= end; }
};

inline IndexRange ClauseIndexRange(int32_t from, int32_t to, std::size_t size) {
  IndexRange range;
  // Positions before 1 name no element; the scan starts at the first one.
  int64_t first = from < 1 ? 1 : from;
  if (to < first) return range;
  int64_t last = to;
  if (static_cast<uint64_t>(last) > size) last = static_cast<int64_t>(size);
  if (static_cast<uint64_t>(first) > size) return range;
  range.begin = static_cast<std::size_t>(first - 1);
  range.end = static_cast<std::size_t>(last);
  return range;
}

// A clause without a list finds no code in it.
inline bool InList(const CodeList* list, std::string_view code) {
  return list && list->find(code) != list->end();
}

// Reads a gate trigger position: an optional sign and decimal digits within the 32-bit range,
// nothing else. False for any other text. A negative position is read as it stands: the
// callers work out which elements come after it, so no index outside the list arises.
bool ReadGatePosition(std::string_view text, int32_t* position);

}  // namespace tessel

#endif  // TESSEL_REFDATA_CLAUSE_SCAN_H_
