// What a step object uses to bind the tables it reads when its method is prepared, so that a
// failed preparation says which step could not find what ("TraumaLogic could not bind logic
// "Core4", field "ICD""). StepBinder finds the tables; BoundTrigger is the bound trigger table
// of the common "bind by logic name and field, then select for a code" step. Both hold
// references into a ReferenceData (and its owner's AttributeLists): valid until that store is
// loaded again. Not thread-safe.
#ifndef TESSEL_REFDATA_STEP_BINDING_H_
#define TESSEL_REFDATA_STEP_BINDING_H_

#include <string>
#include <string_view>

#include "record/data_record.h"
#include "refdata/reference_data.h"
#include "refdata/rule_evaluator.h"
#include "refdata/trigger_prefetch.h"
#include "refdata/trigger_selector.h"

namespace tessel {

// A trigger table with the attribute lists its rules are evaluated with.
class BoundTrigger {
 public:
  bool IsBound() const { return table_ != nullptr; }
  // Whether the table holds enough codes for Prefetch to pay (never when unbound).
  bool PrefetchPays() const { return prefetch_; }
  const TriggerCodeTable* table() const { return table_; }

  // Selects from the trigger groups filed under `code`; an empty match when the code has
  // none or nothing is bound.
  TriggerMatch Select(std::string_view code, DataRecord& record, bool dgvp_mode = false) const {
    if (!table_) return {};
    return SelectTriggerFor(table_, code, record, *attributes_, dgvp_mode);
  }
  // Searches `code` in the first round of `prefetch`, when the table is large enough for it
  // to pay; changes nothing.
  void Prefetch(std::string_view code, TriggerPrefetch& prefetch) const {
    if (prefetch_) prefetch.Find(table_, code);
  }
  // For steps whose answer depends on whether the code has groups at all: look up first,
  // then select. REQUIRES: IsBound() for SelectFrom.
  const GroupList* GroupsFor(std::string_view code) const {
    return FindTriggerGroups(table_, code);
  }
  // `code` is what the groups were found under, for the trace.
  TriggerMatch SelectFrom(const GroupList& groups, DataRecord& record, bool dgvp_mode,
                          std::string_view code = {}) const {
    return SelectTrigger(groups, record, *attributes_, dgvp_mode, code);
  }

 private:
  friend class StepBinder;
  const TriggerCodeTable* table_ = nullptr;
  const AttributeLists* attributes_ = nullptr;
  bool prefetch_ = false;  // whether the table holds enough codes for Prefetch to pay
};

// Finds what one step needs. Each lookup that fails writes, when `error` is not null,
// "<step> could not bind <what>" and returns nullptr or false; the first failure is the one
// reported, since steps stop at it.
class StepBinder {
 public:
  // REQUIRES: `step` is a literal (kept by pointer).
  StepBinder(const ReferenceData& data, const char* step, std::string* error)
      : data_(data), step_(step), error_(error) {}

  const TriggerCodeTable* TriggerTable(std::string_view logic, std::string_view field) const;
  const GroupList* TriggerGroups(std::string_view logic, std::string_view field,
                                 std::string_view code) const;
  const CodeList* List(std::string_view name) const;
  // True when `attributes` is given and, with `must_be_built`, already built.
  bool Attributes(const AttributeLists* attributes, bool must_be_built) const;
  // Binds `logic`/`field` with `attributes` into *bound; on failure *bound stays unbound.
  // REQUIRES: `attributes` is not null and outlives the binding's use.
  bool Trigger(std::string_view logic, std::string_view field, const AttributeLists* attributes,
               BoundTrigger* bound) const;
  // True when `found` is not null; otherwise reports `what` (for a step the binder does not
  // know how to find, such as another step).
  bool Require(const void* found, std::string_view what) const;

  const ReferenceData& data() const { return data_; }

 private:
  bool Fail(std::string_view what) const;

  const ReferenceData& data_;
  const char* step_;
  std::string* error_;
};

// Builds the attribute lists the steps' rules read; false, with the code list that is missing
// in *error, when either is absent.
bool BuildAttributeLists(const ReferenceData& data, AttributeLists* attributes,
                         std::string* error);

}  // namespace tessel

#endif  // TESSEL_REFDATA_STEP_BINDING_H_
