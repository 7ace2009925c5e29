#include "refdata/rule_evaluator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "record/field_kind_table.h"
#include "record/item_registry.h"
#include "refdata/clause_scan.h"

namespace tessel {

namespace {

constexpr std::string_view kProcedure = "Procedure";
constexpr std::string_view kOldSuffix = "Old";

// The clause's item by its id, or by its name in a clause built by hand.
FieldKind ClauseKind(const RuleClause& clause) {
  return clause.item_id != kNoItemId ? ItemKind(clause.item_id)
                                     : LookupFieldKind(clause.data_item);
}
const Text* ClauseItem(const RuleClause& clause, const DataRecord& record) {
  return clause.item_id != kNoItemId ? record.FindItem(clause.item_id)
                                     : record.FindItem(clause.data_item);
}
const StringList* ClauseList(const RuleClause& clause, const DataRecord& record) {
  return clause.item_id != kNoItemId ? record.FindList(clause.item_id)
                                     : record.FindList(clause.data_item);
}

// In DGVP mode the dominant procedure itself chose the trigger, so rules on "Procedure" ask
// about the other procedures: the caller passes over one occurrence of it. nullptr when no
// occurrence is to be passed over.
const Text* PassOverCode(const RuleClause& clause, DataRecord& record, bool dgvp_mode) {
  if (!dgvp_mode) return nullptr;
  if (clause.item_id != kNoItemId ? clause.item_id != item::Procedure
                                  : clause.data_item != kProcedure) {
    return nullptr;
  }
  return &record.Item(item::DGVP);
}

// True when an element at `range` of `codes` is in `list`; the first listed element equal to
// `*pass_over` (when given) does not count.
bool AnyInList(const StringList& codes, IndexRange range, const CodeList* list,
               const Text* pass_over) {
  bool passed_over = false;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const Text& code = codes[i];
    if (!InList(list, code)) continue;
    if (pass_over && !passed_over && code == *pass_over) {
      passed_over = true;
      continue;
    }
    return true;
  }
  return false;
}

bool EvaluateDataItemInList(const RuleClause& clause, DataRecord& record, bool dgvp_mode) {
  switch (ClauseKind(clause)) {
    case FieldKind::kSingle: {
      const Text* value = ClauseItem(clause, record);
      return value && InList(clause.list, *value);
    }
    case FieldKind::kList: {
      const StringList* codes = ClauseList(clause, record);
      if (!codes) return false;
      const Text* pass_over = PassOverCode(clause, record, dgvp_mode);
      return AnyInList(*codes, ClauseIndexRange(clause.from, clause.to, codes->size()),
                       clause.list, pass_over);
    }
    default:
      return false;
  }
}

// A nest: a code of list value 1, then related codes (approach, site or blank) whose list
// values add threshold - 1 further distinct values no greater than threshold. Related codes
// that are not listed, or listed with a larger value, do not break the nest; an unrelated code
// or a value seen twice does, and the code that broke it may start the next nest.
bool EvaluateNested(const RuleClause& clause, DataRecord& record,
                    const AttributeLists& attributes, bool dgvp_mode) {
  const StringList* codes = ClauseList(clause, record);
  if (!codes) return false;
  const Text* pass_over = dgvp_mode ? &record.Item(item::DGVP) : nullptr;
  bool passed_over = false;
  const int64_t threshold = clause.threshold;
  const IndexRange range = ClauseIndexRange(clause.from, clause.to, codes->size());

  bool in_nest = false;
  SmallSet<int32_t> values;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const Text& code = (*codes)[i];
    const int32_t* value = FindListValue(clause.list, code);
    bool at_start = true;
    if (in_nest) {
      if (!attributes.IsRelatedCode(code)) {
        values.clear();
        in_nest = false;
      } else {
        at_start = false;
        if (value && *value <= threshold) {
          if (values.count(*value)) {
            values.clear();
            in_nest = false;
            at_start = true;
          } else {
            values.insert(*value);
          }
        }
      }
    }
    if (at_start) {
      if (pass_over && !passed_over && code == *pass_over) {
        passed_over = true;
        continue;
      }
      if (value && *value == 1) {
        values.insert(1);
        in_nest = true;
      }
    }
    if (static_cast<int64_t>(values.size()) >= threshold) return true;
  }
  return false;
}

bool EvaluateSum(const RuleClause& clause, DataRecord& record, bool distinct) {
  const StringList* codes = ClauseList(clause, record);
  if (!codes) return false;
  const IndexRange range = ClauseIndexRange(clause.from, clause.to, codes->size());
  int64_t sum = 0;
  // A code's entry in the code list is unique, so the address of its value identifies the
  // distinct code without copying its text.
  SmallSet<const int32_t*> seen;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const int32_t* value = FindListValue(clause.list, (*codes)[i]);
    if (!value) continue;
    if (distinct && !seen.insert(value).second) continue;
    sum += *value;
  }
  return sum >= clause.threshold;
}

// The list named by a Rel or Next clause when the gate trigger points into it, with the
// 0-based index just after the trigger (negative when the trigger stands before -1); nullptr
// otherwise.
const StringList* GateList(const RuleClause& clause, DataRecord& record, int64_t* after) {
  if (ClauseKind(clause) != FieldKind::kList) return nullptr;
  const StringList* codes = ClauseList(clause, record);
  if (!codes) return nullptr;
  if (record.Item(item::GateTriggerField) != clause.data_item) return nullptr;
  int32_t position = 0;
  if (!ReadGatePosition(record.Item(item::GateTriggerPos), &position)) return nullptr;
  *after = int64_t{position} + 1;
  return codes;
}

bool EvaluateRel(const RuleClause& clause, DataRecord& record,
                 const AttributeLists& attributes) {
  int64_t after = 0;
  const StringList* codes = GateList(clause, record, &after);
  if (!codes) return false;
  // Every element comes after a position before the list.
  const std::size_t first = after < 0 ? 0 : static_cast<std::size_t>(after);
  for (std::size_t i = first; i < codes->size(); ++i) {
    const Text& code = (*codes)[i];
    if (!attributes.IsRelatedCode(code)) return false;
    if (InList(clause.list, code)) return true;
  }
  return false;
}

bool EvaluateNext(const RuleClause& clause, DataRecord& record) {
  int64_t next = 0;
  const StringList* codes = GateList(clause, record, &next);
  if (!codes) return false;
  if (next < 0 || static_cast<uint64_t>(next) >= codes->size()) return false;
  return InList(clause.list, (*codes)[static_cast<std::size_t>(next)]);
}

// Looks up the list named `name` + "Old" without building a string for the usual short names.
const StringList* FindOldList(DataRecord& record, std::string_view name) {
  char buffer[64];
  if (name.size() + kOldSuffix.size() <= sizeof(buffer)) {
    std::memcpy(buffer, name.data(), name.size());
    std::memcpy(buffer + name.size(), kOldSuffix.data(), kOldSuffix.size());
    return record.FindList(std::string_view(buffer, name.size() + kOldSuffix.size()));
  }
  std::string old_name(name);
  old_name.append(kOldSuffix);
  return record.FindList(old_name);
}

bool EvaluateAll(const RuleClause& clause, DataRecord& record, bool dgvp_mode) {
  if (ClauseKind(clause) != FieldKind::kList) {
    return EvaluateDataItemInList(clause, record, dgvp_mode);
  }
  const StringList* codes = ClauseList(clause, record);
  if (!codes) return false;
  const Text* pass_over = PassOverCode(clause, record, dgvp_mode);
  if (AnyInList(*codes, ClauseIndexRange(clause.from, clause.to, codes->size()), clause.list,
                pass_over)) {
    return true;
  }
  // Codes replaced earlier in grouping are kept in the "Old" list; they still count here.
  const StringList* old_codes = clause.old_item_id != kNoItemId
                                    ? record.FindList(clause.old_item_id)
                                    : FindOldList(record, clause.data_item);
  return old_codes &&
         AnyInList(*old_codes, ClauseIndexRange(clause.from, clause.to, old_codes->size()),
                   clause.list, pass_over);
}

const char* RuleTypeName(RuleType type) {
  switch (type) {
    case RuleType::kDataItemInList: return "DataItemInList";
    case RuleType::kNestedDataItemInList: return "NestedDataItemInList";
    case RuleType::kDGVPInList: return "DGVPInList";
    case RuleType::kNestedDGVPInList: return "NestedDGVPInList";
    case RuleType::kTrue: return "True";
    case RuleType::kSumListValues: return "SumListValues";
    case RuleType::kSumDistinctValues: return "SumDistinctValues";
    case RuleType::kRelDataItemInList: return "RelDataItemInList";
    case RuleType::kAllDataItemInList: return "AllDataItemInList";
    case RuleType::kNextDataItemInList: return "NextDataItemInList";
  }
  return "";
}

}  // namespace

bool AttributeLists::Build(const ReferenceData& data) {
  approach = data.FindCodeList("Approach");
  site = data.FindCodeList("Site");
  if (approach && site) return true;
  approach = nullptr;
  site = nullptr;
  return false;
}

bool AttributeLists::IsRelatedCode(std::string_view code) const {
  return code.empty() || IsAttributeCode(code);
}

bool AttributeLists::IsAttributeCode(std::string_view code) const {
  return InList(approach, code) || InList(site, code);
}

bool EvaluateRule(const Rule* rule, DataRecord& record, const AttributeLists& attributes,
                  bool dgvp_mode) {
  if (!rule) return false;
  for (const RuleClause& clause : rule->clauses) {
    if (!EvaluateClause(clause, record, attributes, dgvp_mode)) return false;
  }
  return true;
}

TESSEL_TRACE_PATH bool EvaluateRuleTraced(const Rule* rule_or_null, DataRecord& record,
                                          const AttributeLists& attributes, bool dgvp_mode,
                                          TraceSink& trace) {
  if (!rule_or_null) return false;
  const Rule& rule = *rule_or_null;
  const std::string_view rules_file = ReferenceData::TracedFileName(kRuleDefsFile);
  bool holds = true;
  for (const RuleClause& clause : rule.clauses) {
    holds = EvaluateClause(clause, record, attributes, dgvp_mode);
    trace.Note("Clause", {TraceFact::Text("Rule", rule.name),
                          TraceFact::Row("Row", rules_file, clause.row),
                          TraceFact::Text("Type", RuleTypeName(clause.type)),
                          TraceFact::Text("Item", clause.data_item),
                          TraceFact::Flag("Holds", holds)});
    if (!holds) break;
  }
  trace.Note("Rule", {TraceFact::Text("Rule", rule.name), TraceFact::Flag("Holds", holds)});
  return holds;
}

bool EvaluateClause(const RuleClause& clause, DataRecord& record,
                    const AttributeLists& attributes, bool dgvp_mode) {
  switch (clause.type) {
    case RuleType::kDataItemInList:
      return EvaluateDataItemInList(clause, record, dgvp_mode);
    case RuleType::kNestedDataItemInList:
      return EvaluateNested(clause, record, attributes, dgvp_mode);
    case RuleType::kTrue:
      return true;
    case RuleType::kSumListValues:
      return EvaluateSum(clause, record, /*distinct=*/false);
    case RuleType::kSumDistinctValues:
      return EvaluateSum(clause, record, /*distinct=*/true);
    case RuleType::kRelDataItemInList:
      return EvaluateRel(clause, record, attributes);
    case RuleType::kAllDataItemInList:
      return EvaluateAll(clause, record, dgvp_mode);
    case RuleType::kNextDataItemInList:
      return EvaluateNext(clause, record);
    case RuleType::kDGVPInList:
    case RuleType::kNestedDGVPInList:
      // The table reader accepts these type names but they carry no meaning; such a clause
      // never holds, so a rule that uses one never selects anything.
      return false;
  }
  return false;
}

}  // namespace tessel
