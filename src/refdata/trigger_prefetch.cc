#include "refdata/trigger_prefetch.h"

#include "record/item_registry.h"
#include "refdata/cache_hint.h"
#include "refdata/clause_scan.h"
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

namespace {

// Asks for the lines of the clause's list that its codes in `episode` will be searched in;
// `budget` is what is left of the codes the round may ask for.
void PrefetchClauseList(const RuleClause& clause, const DataRecord& episode,
                        std::size_t* budget) {
  const CodeList* list = clause.list;
  if (!list || clause.item_id == kNoItemId || !WorthPrefetching(list->size())) return;
  switch (ItemKind(clause.item_id)) {
    case FieldKind::kSingle: {
      const std::string* value = episode.FindItem(clause.item_id);
      if (value && *budget > 0) {
        list->Prefetch(*value);
        --*budget;
      }
      return;
    }
    case FieldKind::kList: {
      const StringList* codes = episode.FindList(clause.item_id);
      if (!codes) return;
      const IndexRange range = ClauseIndexRange(clause.from, clause.to, codes->size());
      for (std::size_t i = range.begin; i < range.end && *budget > 0; ++i, --*budget) {
        list->Prefetch((*codes)[i]);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

void TriggerPrefetch::PrefetchClauseCodes(const DataRecord& episode) const {
  std::size_t budget = kClauseCodesAsked;
  for (std::size_t i = 0; i < count_; ++i) {
    const GroupList& groups = *lists_[i];
    const std::size_t asked = groups.size() < kGroupsAsked ? groups.size() : kGroupsAsked;
    for (std::size_t g = 0; g < asked; ++g) {
      const TriggerGroup& group = groups[g];
      if (group.rule) {
        for (const RuleClause& clause : group.rule->clauses) {
          PrefetchClauseList(clause, episode, &budget);
        }
      }
      const std::size_t entries =
          group.entries.size() < kEntriesAsked ? group.entries.size() : kEntriesAsked;
      for (std::size_t e = 0; e < entries; ++e) {
        const Rule* rule = group.entries[e].rule;
        if (rule && !rule->clauses.empty()) PrefetchLine(rule->clauses.data());
      }
    }
  }
}

}  // namespace tessel
