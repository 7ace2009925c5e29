// Evaluates rules (lists of clauses read from the rule table) against one record. A rule holds
// when all its clauses hold; no rule at all never holds. Evaluation reads the record and the
// code lists; it only writes the record to create the empty "GateTriggerField",
// "GateTriggerPos" or "DGVP" items it reads. Keeps no state between calls.
#ifndef TESSEL_REFDATA_RULE_EVALUATOR_H_
#define TESSEL_REFDATA_RULE_EVALUATOR_H_

#include <string_view>

#include "record/data_record.h"
#include "refdata/reference_data.h"

namespace tessel {

// The "Approach" and "Site" code lists, whose codes qualify the procedure before them.
// Owned by each grouping method; valid until the store is loaded again.
struct AttributeLists {
  const CodeList* approach = nullptr;
  const CodeList* site = nullptr;

  // Looks up "Approach" then "Site"; false when either is absent (both stay unset then).
  bool Build(const ReferenceData& data);
  bool IsBuilt() const { return approach && site; }
  // Empty text, or a key of either list.
  bool IsRelatedCode(std::string_view code) const;
  // A key of either list (the empty text is not an attribute code).
  bool IsAttributeCode(std::string_view code) const;
};

// DGVP mode: rules on "Procedure" pass over one occurrence of the dominant procedure.
// Clauses of type DGVPInList and NestedDGVPInList have no meaning and never hold. Rel and Next
// clauses read "GateTriggerPos" as a position: an optional sign and decimal digits, nothing
// else; any other text makes them false. A negative position puts every element after it.
bool EvaluateRule(const Rule* rule, DataRecord& record, const AttributeLists& attributes,
                  bool dgvp_mode);
bool EvaluateClause(const RuleClause& clause, DataRecord& record,
                    const AttributeLists& attributes, bool dgvp_mode);
// The same verdict as EvaluateRule, telling `trace` each clause tried and what came of it.
// Callers that are traced call this instead, so that EvaluateRule itself, the most frequent
// call of grouping, has nothing to test.
bool EvaluateRuleTraced(const Rule* rule, DataRecord& record, const AttributeLists& attributes,
                        bool dgvp_mode, TraceSink& trace);

}  // namespace tessel

#endif  // TESSEL_REFDATA_RULE_EVALUATOR_H_
