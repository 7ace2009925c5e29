#include "refdata/table_loaders.h"

#include <cstddef>
#include <vector>

#include "record/number_reading.h"
#include "tablefile/encrypted_csv_reader.h"
#include "tablefile/table_files.h"

namespace tessel {

namespace {

using Fields = std::vector<std::string>;

// Which field counts a file accepts: exactly `count`, or at least `count`.
struct RowShape {
  int count;
  bool or_more;
  bool Accepts(int n) const { return or_more ? n >= count : n == count; }
};

// Opens `path` and hands each accepted row to `row_fn`, which returns a fault text or nullptr.
template <typename RowFn>
TableLoadResult ReadTable(const std::string& path, std::string_view key, const CsvDialect& dialect,
                          RowShape shape, RowFn row_fn) {
  TableLoadResult result;
  EncryptedCsvReader reader;
  if (!reader.Open(path, key, dialect)) return result;
  result.opened = true;
  int line = dialect.has_header ? 1 : 0;
  while (shape.Accepts(reader.NextRow())) {
    ++line;
    if (const char* fault = row_fn(reader.fields())) {
      result.fault = fault;
      result.row = line;
      break;
    }
  }
  return result;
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

TableLoadResult LoadValidationLists(const std::string& path, std::string_view key,
                                    ValidationLists* lists) {
  lists->clear();
  return ReadTable(path, key, kTableFiles[kValidationListsFile].dialect, {2, false}, [&](const Fields& f) -> const char* {
    (*lists)[f[0]].insert(f[1]);
    return nullptr;
  });
}

TableLoadResult LoadListDatabase(const std::string& path, std::string_view key,
                                 ListDatabase* lists) {
  lists->clear();
  return ReadTable(path, key, kTableFiles[kListsFile].dialect, {3, false}, [&](const Fields& f) -> const char* {
    int32_t value = -1;
    if (!ParseTableInt32(f[2], &value)) value = -1;
    (*lists)[f[0]].insert_or_assign(f[1], value);
    return nullptr;
  });
}

TableLoadResult LoadRules(const std::string& path, std::string_view key, const ListDatabase& lists,
                          RuleTable* rules) {
  rules->clear();
  return ReadTable(path, key, kTableFiles[kRuleDefsFile].dialect, {7, false}, [&](const Fields& f) -> const char* {
    if (f[0].empty()) return nullptr;
    RuleClause clause;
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
    (*rules)[f[0]].clauses.push_back(std::move(clause));
    return nullptr;
  });
}

TableLoadResult LoadTriggers(const std::string& path, std::string_view key, const RuleTable& rules,
                             TriggerTable* triggers) {
  triggers->clear();
  return ReadTable(path, key, kTableFiles[kTriggersFile].dialect, {8, true}, [&](const Fields& f) -> const char* {
    const std::string& hrg = f[4];
    if (hrg.empty()) return nullptr;
    const Rule* entry_rule = FindRuleIn(rules, f[3]);
    const Rule* group_rule = FindRuleIn(rules, f[6]);
    if (!entry_rule || !group_rule) return kTriggerRuleMissing;
    const std::string& logic = f[0];
    std::string_view field = f[1];
    if (field == "Combination" && (logic == "Core" || logic == "URad")) field = "OPCS";
    AppendTriggerRow((*triggers)[logic][std::string(field)][f[2]], group_rule,
                     TriggerEntry{hrg, f[7], entry_rule});
    return nullptr;
  });
}

TableLoadResult LoadCombinations(const std::string& path, std::string_view key,
                                 const RuleTable& rules, CombinationTable* combinations) {
  combinations->clear();
  return ReadTable(path, key, kTableFiles[kCombinationFile].dialect, {3, false}, [&](const Fields& f) -> const char* {
    if (f[0].empty()) return nullptr;
    const Rule* rule = FindRuleIn(rules, f[1]);
    if (!rule) return kCombinationRuleMissing;
    (*combinations)[f[0]].push_back(TriggerEntry{f[2], std::string(), rule});
    return nullptr;
  });
}

TableLoadResult LoadCodes(const std::string& path, std::string_view key, CodeTextTable* codes) {
  codes->clear();
  return ReadTable(path, key, kTableFiles[kCodeFile].dialect, {4, false}, [&](const Fields& f) -> const char* {
    if (f[0] == "HRG6" && f[2].compare(0, 2, "UZ") == 0) (*codes)[f[2]] = f[3];
    return nullptr;
  });
}

}  // namespace tessel
