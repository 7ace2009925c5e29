#include "refdata/trigger_selector.h"

#include <charconv>
#include <string>

#include "record/string_hash.h"
#include "refdata/clause_scan.h"

namespace tessel {

const GroupList* FindTriggerGroups(const TriggerCodeTable* table, std::string_view code) {
  if (!table) return nullptr;
  auto it = table->find(code);
  return it == table->end() ? nullptr : &it->second;
}

namespace {

std::string_view TriggersFile() {
  return ReferenceData::TracedFileName(kTriggersFile);
}

// The same walk as SelectTrigger, telling the trace each group and entry it tried.
TESSEL_TRACE_PATH TriggerMatch SelectTriggerTraced(const GroupList& groups, DataRecord& record,
                                                   const AttributeLists& attributes,
                                                   bool dgvp_mode, std::string_view code,
                                                   TraceSink& trace) {
  TracedStep traced(record, "TriggerSelection");
  if (!code.empty()) {
    trace.Note("Lookup", {TraceFact::Text("Code", code), TraceFact::Flag("Found", true)});
  }
  trace.Note("Groups", {TraceFact::Number("Count", static_cast<int64_t>(groups.size())),
                        TraceFact::Flag("DGVP", dgvp_mode)});
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const TriggerGroup& group = groups[g];
    const bool group_holds = EvaluateRuleTraced(group.rule, record, attributes, dgvp_mode, trace);
    const uint32_t first_row = group.entries.empty() ? 0 : group.entries.front().row;
    trace.Note("Group", {TraceFact::Number("Group", static_cast<int64_t>(g + 1)),
                         TraceFact::Text("Rule", group.rule ? group.rule->name : ""),
                         TraceFact::Row("Row", TriggersFile(), first_row),
                         TraceFact::Flag("Holds", group_holds)});
    if (!group_holds) continue;
    for (const TriggerEntry& entry : group.entries) {
      const bool holds = EvaluateRuleTraced(entry.rule, record, attributes, dgvp_mode, trace);
      trace.Note("Entry", {TraceFact::Row("Row", TriggersFile(), entry.row),
                           TraceFact::Text("HRG", entry.hrg),
                           TraceFact::Text("Rule", entry.rule ? entry.rule->name : ""),
                           TraceFact::Flag("Holds", holds)});
      if (holds) {
        trace.Note("Chosen", {TraceFact::Row("Row", TriggersFile(), entry.row),
                              TraceFact::Text("HRG", entry.hrg),
                              TraceFact::Text("ErrorCode", entry.error_code)});
        traced.Done(true);
        return TriggerMatch{&group, &entry};
      }
    }
  }
  trace.Note("Chosen", {TraceFact::Text("HRG", ""), TraceFact::Flag("None", true)});
  traced.Done(false);
  return TriggerMatch{};
}

}  // namespace

TriggerMatch SelectTrigger(const GroupList& groups, DataRecord& record,
                           const AttributeLists& attributes, bool dgvp_mode,
                           std::string_view code) {
  if (TraceSink* trace = TraceOf(record)) {
    return SelectTriggerTraced(groups, record, attributes, dgvp_mode, code, *trace);
  }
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
  return SelectTriggerFound(FindTriggerGroups(table, code), code, record, attributes, dgvp_mode);
}

TriggerMatch SelectTriggerFound(const GroupList* groups, std::string_view code,
                                DataRecord& record, const AttributeLists& attributes,
                                bool dgvp_mode) {
  if (!groups) {
    if (TraceSink* trace = TraceOf(record)) NoteLookupMiss(*trace, code);
    return TriggerMatch{};
  }
  return SelectTrigger(*groups, record, attributes, dgvp_mode, code);
}

TESSEL_TRACE_PATH void NoteLookupMiss(TraceSink& trace, std::string_view code) {
  trace.Note("Lookup", {TraceFact::Text("Code", code), TraceFact::Flag("Found", false)});
}

void SetGateTrigger(DataRecord& record, std::string_view field, std::size_t position) {
  record.SetItem(item::GateTriggerField, field);
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof(digits), position);
  record.SetItem(item::GateTriggerPos,
                 std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

}  // namespace tessel
