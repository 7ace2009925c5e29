#include "refdata/table_loaders.h"

#include <cstddef>
#include <vector>

#include "record/item_registry.h"
#include "record/number_reading.h"

namespace tessel {

namespace {

using Fields = std::vector<std::string>;

// The clause's item names get their ids now, so that evaluating it finds them by index.
void RegisterClauseItems(RuleClause* clause) {
  clause->item_id = RegisterItemName(clause->data_item);
  clause->old_item_id = RegisterItemName(clause->data_item + "Old");
}

// Hands each row `file` accepts, with its row number, to `row_fn`, which returns a fault text
// or nullptr.
template <typename RowFn>
bool ReadRows(TableReading* file, std::string* error, RowFn row_fn) {
  while (file->Next()) {
    if (const char* fault = row_fn(file->fields(), static_cast<uint32_t>(file->row()))) {
      if (error) *error = file->name() + ", row " + std::to_string(file->row()) + ": " + fault;
      return false;
    }
  }
  file->Finish();
  return true;
}

struct RuleTypeName {
  std::string_view name;
  RuleType type;
};

constexpr RuleTypeName kRuleTypeNames[] = {
    {"DataItemInList", RuleType::kDataItemInList},
    {"NestedDataItemInList", RuleType::kNestedDataItemInList},
    {"DGVPInList", RuleType::kDGVPInList},
    {"NestedDGVPInList", RuleType::kNestedDGVPInList},
    {"True", RuleType::kTrue},
    {"SumListValues", RuleType::kSumListValues},
    {"SumDistinctValues", RuleType::kSumDistinctValues},
    {"RelDataItemInList", RuleType::kRelDataItemInList},
    {"AllDataItemInList", RuleType::kAllDataItemInList},
    {"NextDataItemInList", RuleType::kNextDataItemInList},
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool FindRuleType(std::string_view name, RuleType* type) {
  for (const RuleTypeName& known : kRuleTypeNames) {
    if (EqualIgnoringCase(name, known.name)) {
      *type = known.type;
      return true;
    }
  }
  return false;
}

const Rule* FindRuleIn(const RuleTable& rules, const std::string& name) {
  auto it = rules.find(name);
  return it == rules.end() ? nullptr : &it->second;
}

// Reads the from, to and threshold columns into `clause`. Empty columns leave their member as
// it is; one text that is not a number gives the whole clause 1, 1 and 0.
void ReadClauseNumbers(const Fields& f, RuleClause* clause) {
  int32_t from = clause->from;
  int32_t to = clause->to;
  int32_t threshold = clause->threshold;
  bool numbers = (f[3].empty() || ParseTableInt32(f[3], &from)) &&
                 (f[4].empty() || ParseTableInt32(f[4], &to)) &&
                 (f[5].empty() || ParseTableInt32(f[5], &threshold));
  if (!numbers) {
    from = 1;
    to = 1;
    threshold = 0;
  }
  clause->from = from;
  clause->to = to;
  // Thresholds are 16-bit; wider values keep their low 16 bits.
  clause->threshold = static_cast<int16_t>(static_cast<uint16_t>(threshold & 0xFFFF));
}

}  // namespace

bool LoadValidationLists(TableReading* file, ValidationLists* lists, std::string* error) {
  lists->clear();
  return ReadRows(file, error, [&](const Fields& f, uint32_t) -> const char* {
    (*lists)[f[0]].insert(f[1]);
    return nullptr;
  });
}

bool LoadListDatabase(TableReading* file, ListDatabase* lists, std::string* error) {
  lists->clear();
  return ReadRows(file, error, [&](const Fields& f, uint32_t) -> const char* {
    int32_t value = -1;
    if (!ParseTableInt32(f[2], &value)) value = -1;
    (*lists)[f[0]].insert_or_assign(f[1], value);
    return nullptr;
  });
}

bool LoadRules(TableReading* file, const ListDatabase& lists, RuleTable* rules,
               std::string* error) {
  rules->clear();
  return ReadRows(file, error, [&](const Fields& f, uint32_t row) -> const char* {
    if (f[0].empty()) return nullptr;
    RuleClause clause;
    clause.row = row;
    if (!FindRuleType(f[1], &clause.type)) return nullptr;
    clause.data_item = f[2];
    ReadClauseNumbers(f, &clause);
    const std::string& list_name = f[6];
    if (!list_name.empty() && list_name != "Default") {
      auto it = lists.find(list_name);
      if (it == lists.end()) return kRuleListMissing;
      clause.list = &it->second;
    }
    // Clauses on a "_CC" list read the CC diagnosis list the grouping builds, not the plain
    // diagnoses; an "EpiDur" clause spanning 1 to 4 reads the four-entry duration array.
    if (clause.data_item == "Diagnosis" && list_name.find("_CC") != std::string::npos) {
      clause.data_item += "CC";
    }
    if (clause.data_item == "EpiDur" && f[4] == "4") clause.data_item += "Array";
    RegisterClauseItems(&clause);
    Rule& rule = (*rules)[f[0]];
    if (rule.name.empty()) rule.name = f[0];
    rule.clauses.push_back(std::move(clause));
    return nullptr;
  });
}

bool LoadTriggers(TableReading* file, const RuleTable& rules, TriggerTable* triggers,
                  std::string* error) {
  triggers->clear();
  return ReadRows(file, error, [&](const Fields& f, uint32_t row) -> const char* {
    const std::string& hrg = f[4];
    if (hrg.empty()) return nullptr;
    const Rule* entry_rule = FindRuleIn(rules, f[3]);
    const Rule* group_rule = FindRuleIn(rules, f[6]);
    if (!entry_rule || !group_rule) return kTriggerRuleMissing;
    const std::string& logic = f[0];
    std::string_view field = f[1];
    if (field == "Combination" && (logic == "Core" || logic == "URad")) field = "OPCS";
    AppendTriggerRow((*triggers)[logic][std::string(field)][f[2]], group_rule,
                     TriggerEntry{hrg, f[7], entry_rule, row});
    return nullptr;
  });
}

bool LoadCombinations(TableReading* file, const RuleTable& rules, CombinationTable* combinations,
                      std::string* error) {
  combinations->clear();
  return ReadRows(file, error, [&](const Fields& f, uint32_t row) -> const char* {
    if (f[0].empty()) return nullptr;
    const Rule* rule = FindRuleIn(rules, f[1]);
    if (!rule) return kCombinationRuleMissing;
    (*combinations)[f[0]].push_back(TriggerEntry{f[2], std::string(), rule, row});
    return nullptr;
  });
}

bool LoadCodes(TableReading* file, CodeTextTable* codes, std::string* error) {
  codes->clear();
  return ReadRows(file, error, [&](const Fields& f, uint32_t row) -> const char* {
    if (f[0] == "HRG6" && f[2].compare(0, 2, "UZ") == 0) (*codes)[f[2]] = CodeText{f[3], row};
    return nullptr;
  });
}

}  // namespace tessel
