// The rounds of asking for an episode's trigger lines ahead of its steps. The first round
// searches each code in its large tables, which brings in their slots, and keeps the group
// lists it found; each later round, made once other work has let the lines of the one before
// arrive, asks for the next links of the chain that selection walks (the first groups' rules
// and entries, then the rules' clauses and the entries' rules). Each round's misses overlap
// across codes and tables. Holds pointers into a store's trigger tables for one episode; a
// hint only, it changes no answer. Not thread-safe.
#ifndef TESSEL_REFDATA_TRIGGER_PREFETCH_H_
#define TESSEL_REFDATA_TRIGGER_PREFETCH_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "refdata/reference_data.h"

namespace tessel {

class TriggerPrefetch {
 public:
  // First round: searches `code` in `table` (null: none) and asks for the groups found.
  void Find(const TriggerCodeTable* table, std::string_view code);
  // First round, for lists already found (by an index over several tables): asks for the
  // list itself, and keeps it for the second round. Null is passed over.
  void Keep(const GroupList* groups);
  // Second round: asks for the rule and the entries of the first groups of every list kept.
  void PrefetchFirstGroups() const;
  // Third round, once the second's lines have arrived: asks for the clauses of those groups'
  // rules and for the rules of their first entries.
  void PrefetchFirstRules() const;

 private:
  // An episode's primary diagnosis in a few tables and its procedures' unbundling lists;
  // lists past this are not asked for.
  static constexpr std::size_t kMostLists = 16;
  // The groups of a list asked for in the second round, those that selection tries first.
  static constexpr std::size_t kGroupsAsked = 2;
  // The entries of such a group whose rules the third round asks for.
  static constexpr std::size_t kEntriesAsked = 2;

  // Only the first count_ are set: one is made for each episode, so nothing more is cleared.
  std::array<const GroupList*, kMostLists> lists_;
  std::size_t count_ = 0;
};

}  // namespace tessel

#endif  // TESSEL_REFDATA_TRIGGER_PREFETCH_H_
