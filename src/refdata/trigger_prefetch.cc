#include "refdata/trigger_prefetch.h"

#include "refdata/cache_hint.h"
#include "refdata/trigger_selector.h"

namespace tessel {

void TriggerPrefetch::Find(const TriggerCodeTable* table, std::string_view code) {
  const GroupList* groups = FindTriggerGroups(table, code);
  if (!groups) return;
  if (!groups->empty()) PrefetchLine(groups->data());
  if (count_ < kMostLists) lists_[count_++] = groups;
}

void TriggerPrefetch::Keep(const GroupList* groups) {
  if (!groups) return;
  PrefetchLine(groups);
  if (count_ < kMostLists) lists_[count_++] = groups;
}

void TriggerPrefetch::PrefetchFirstGroups() const {
  for (std::size_t i = 0; i < count_; ++i) {
    const GroupList& groups = *lists_[i];
    const std::size_t asked = groups.size() < kGroupsAsked ? groups.size() : kGroupsAsked;
    for (std::size_t g = 0; g < asked; ++g) {
      const TriggerGroup& group = groups[g];
      if (group.rule) PrefetchLine(group.rule);
      if (!group.entries.empty()) PrefetchLine(group.entries.data());
    }
  }
}

void TriggerPrefetch::PrefetchFirstRules() const {
  for (std::size_t i = 0; i < count_; ++i) {
    const GroupList& groups = *lists_[i];
    const std::size_t asked = groups.size() < kGroupsAsked ? groups.size() : kGroupsAsked;
    for (std::size_t g = 0; g < asked; ++g) {
      const TriggerGroup& group = groups[g];
      if (group.rule && !group.rule->clauses.empty()) PrefetchLine(group.rule->clauses.data());
      const std::size_t entries =
          group.entries.size() < kEntriesAsked ? group.entries.size() : kEntriesAsked;
      for (std::size_t e = 0; e < entries; ++e) {
        if (group.entries[e].rule) PrefetchLine(group.entries[e].rule);
      }
    }
  }
}

}  // namespace tessel
