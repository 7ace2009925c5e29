#include "refdata/trigger_selector.h"

#include <charconv>

#include "refdata/clause_scan.h"

namespace tessel {

const GroupList* FindTriggerGroups(const TriggerCodeTable* table, std::string_view code) {
  if (!table) return nullptr;
  auto it = table->find(code);
  return it == table->end() ? nullptr : &it->second;
}

TriggerMatch SelectTrigger(const GroupList& groups, DataRecord& record,
                           const AttributeLists& attributes, bool dgvp_mode) {
  // First holding group, then its first holding entry; a group whose entries all fail does
  // not stop the search, and nothing is weighed beyond file order.
  for (const TriggerGroup& group : groups) {
    if (!EvaluateRule(group.rule, record, attributes, dgvp_mode)) continue;
    for (const TriggerEntry& entry : group.entries) {
      if (EvaluateRule(entry.rule, record, attributes, dgvp_mode)) {
        return TriggerMatch{&group, &entry};
      }
    }
  }
  return TriggerMatch{};
}

TriggerMatch SelectTriggerFor(const TriggerCodeTable* table, std::string_view code,
                              DataRecord& record, const AttributeLists& attributes,
                              bool dgvp_mode) {
  const GroupList* groups = FindTriggerGroups(table, code);
  if (!groups) return TriggerMatch{};
  return SelectTrigger(*groups, record, attributes, dgvp_mode);
}

void SetGateTrigger(DataRecord& record, std::string_view field, std::size_t position) {
  record.Item(kGateTriggerFieldItem).assign(field);
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof(digits), position);
  record.Item(kGateTriggerPosItem).assign(digits, result.ptr);
}

}  // namespace tessel
