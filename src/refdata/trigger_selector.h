// Turns a trigger code into one trigger entry: walks the code's trigger groups in file order
// and picks the first entry, of the first group whose rule holds, whose own rule holds.
// Selection keeps no state; the gate trigger items it reads stay in the record.
#ifndef TESSEL_REFDATA_TRIGGER_SELECTOR_H_
#define TESSEL_REFDATA_TRIGGER_SELECTOR_H_

#include <cstddef>
#include <string_view>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"

namespace tessel {

struct TriggerMatch {
  const TriggerGroup* group = nullptr;
  const TriggerEntry* entry = nullptr;
  explicit operator bool() const { return entry != nullptr; }
};

// The group list filed under `code` in a bound table; nullptr when the table or code is absent.
const GroupList* FindTriggerGroups(const TriggerCodeTable* table, std::string_view code);

// `code` is the trigger value the groups were found under, for the trace only.
TriggerMatch SelectTrigger(const GroupList& groups, DataRecord& record,
                           const AttributeLists& attributes, bool dgvp_mode,
                           std::string_view code = {});

// Selects from the groups found for `code` (null: none, which the trace is told); an empty
// match when there are none.
TriggerMatch SelectTriggerFound(const GroupList* groups, std::string_view code,
                                DataRecord& record, const AttributeLists& attributes,
                                bool dgvp_mode);

// Finds `code` in `table` and selects from its groups; an empty match when there are none.
TriggerMatch SelectTriggerFor(const TriggerCodeTable* table, std::string_view code,
                              DataRecord& record, const AttributeLists& attributes,
                              bool dgvp_mode);

// Tells the trace that `code` has no trigger groups, for steps that look a code up first.
void NoteLookupMiss(TraceSink& trace, std::string_view code);

// Sets "GateTriggerField" and "GateTriggerPos" (0-based position, decimal text).
void SetGateTrigger(DataRecord& record, std::string_view field, std::size_t position);

}  // namespace tessel

#endif  // TESSEL_REFDATA_TRIGGER_SELECTOR_H_
