// Asking for a table's cache lines ahead of the search that reads them. On a table set of a
// real year's size every search of a code in a large table is a miss of every cache level; a
// grouping step that asks for the lines of all the codes it will search first has their misses
// overlap instead of waiting for them one after another. On tables that fit the caches the
// asking costs more than it saves, so it is made only for tables of many codes. A hint never
// changes an answer.
#ifndef TESSEL_REFDATA_CACHE_HINT_H_
#define TESSEL_REFDATA_CACHE_HINT_H_

#include <cstddef>

namespace tessel {

// The fewest codes a table holds for its searches to be worth a prefetch: past this its slots
// outgrow the first-level cache, and a table set of a real year's size has tens of thousands.
constexpr std::size_t kPrefetchedTableCodes = 1024;

inline bool WorthPrefetching(std::size_t codes) { return codes >= kPrefetchedTableCodes; }

// Asks for the cache line of `address`, to be read soon. The empty volatile statement tells the
// compiler that the hint is wanted: without it a function made only of searches and hints looks
// free of effects and its calls are dropped.
inline void PrefetchLine(const void* address) {
  __builtin_prefetch(address);
  asm volatile("" : : "r"(address));
}

}  // namespace tessel

#endif  // TESSEL_REFDATA_CACHE_HINT_H_
