// One search for a code across several bound trigger tables: for each code that any of them
// holds, its group list in each table (null where a table lacks it), made once when a step is
// prepared. A step that tries one code in table after table (the unbundling tables) then
// hashes and compares the code once instead of once a table, and on a table set of a real
// year's size misses the cache once. Holds pointers into the tables: valid until the store is
// loaded again.
#ifndef TESSEL_REFDATA_TRIGGER_INDEX_H_
#define TESSEL_REFDATA_TRIGGER_INDEX_H_

#include <array>
#include <cstddef>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "record/string_hash.h"
#include "refdata/cache_hint.h"
#include "refdata/code_hash.h"
#include "refdata/reference_data.h"
#include "refdata/trigger_prefetch.h"

namespace tessel {

template <std::size_t kTables>
class TriggerIndex {
 public:
  using Groups = std::array<const GroupList*, kTables>;

  // REQUIRES: every table is bound (not null).
  explicit TriggerIndex(const std::array<const TriggerCodeTable*, kTables>& tables) {
    for (std::size_t t = 0; t < kTables; ++t) {
      for (const auto& [code, groups] : *tables[t]) groups_[code][t] = &groups;
    }
    prefetch_ = WorthPrefetching(groups_.size());
  }
  TriggerIndex() = default;

  // The code's groups in each table, in the order the tables were given; all null when no
  // table holds it.
  const Groups& Find(std::string_view code) const {
    const Groups* groups = FindHeld(code);
    return groups ? *groups : None();
  }
  // The same, or nullptr when no table holds the code: most codes are in none of them.
  const Groups* FindHeld(std::string_view code) const {
    auto it = groups_.find(code);
    return it == groups_.end() ? nullptr : &it->second;
  }
  // Searches `code` in the first round of `prefetch`, keeping its list in each table that
  // holds it; changes nothing. Apart from FindHeld, so that the steps' own search stays inline.
  void Prefetch(std::string_view code, TriggerPrefetch& prefetch) const {
    auto it = groups_.find(code);
    if (it == groups_.end()) return;
    for (const GroupList* list : it->second) prefetch.Keep(list);
  }
  // Whether it holds enough codes for Prefetch to pay.
  bool PrefetchPays() const { return prefetch_; }
  // What Find gives for a code that no table holds.
  static const Groups& None() {
    static const Groups kNone{};
    return kNone;
  }

 private:
  // Keyed by views of the tables' own codes, which live as long as the group lists do.
  boost::unordered_flat_map<std::string_view, Groups, CodeHash, StringEqual> groups_;
  bool prefetch_ = false;  // whether it holds enough codes for Prefetch to pay
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_TRIGGER_INDEX_H_
