// The six reference tables in memory: validation lists, the list database, rules, the trigger
// table, the combination table and the code table. Filled by Load during preparation and only
// read afterwards. References handed out (lists, rules, trigger code tables) stay valid until
// the next Load, which empties and refills every table; callers must rebind after each Load.
// Not thread-safe for Load; concurrent readers need no lock.
#ifndef TESSEL_REFDATA_REFERENCE_DATA_H_
#define TESSEL_REFDATA_REFERENCE_DATA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "record/item_names.h"
#include "record/string_hash.h"
#include "refdata/code_hash.h"
#include "refdata/code_list.h"
#include "tablefile/table_files.h"
#include "tablefile/table_key.h"

namespace tessel {

// A validation list: the set of valid codes.
using ValidationList = boost::unordered_flat_set<std::string, StringHash, StringEqual>;

// Node-based maps where other tables or bound steps keep pointers to the values.
using ValidationLists = boost::unordered_map<std::string, ValidationList, StringHash, StringEqual>;
using ListDatabase = boost::unordered_map<std::string, CodeList, StringHash, StringEqual>;

enum class RuleType : int {
  kDataItemInList = 0,
  kNestedDataItemInList = 1,
  kDGVPInList = 2,
  kNestedDGVPInList = 3,
  kTrue = 4,
  kSumListValues = 5,
  kSumDistinctValues = 6,
  kRelDataItemInList = 7,
  kAllDataItemInList = 8,
  kNextDataItemInList = 9,
};

struct RuleClause {
  RuleType type = RuleType::kTrue;
  std::string data_item;
  // The ids of data_item and of its "Old" list, given when the rule file is read; kNoItemId
  // in a clause built by hand, which is then read by name.
  ItemId item_id = kNoItemId;
  ItemId old_item_id = kNoItemId;
  const CodeList* list = nullptr;  // none: no code is in the list
  int32_t from = 0;
  int32_t to = 0;
  int16_t threshold = 0;
  // Where the clause came from, for a trace: its row of the rule file (0 when built by hand).
  uint32_t row = 0;
};

struct Rule {
  std::vector<RuleClause> clauses;
  std::string name;  // the rule file's name for it; "" when built by hand
};

struct TriggerEntry {
  std::string hrg;         // column 4, or the replacement code in the combination table
  std::string error_code;  // column 7; empty in the combination table
  const Rule* rule = nullptr;
  // Its row of the trigger file (or of the combination file); 0 when built by hand.
  uint32_t row = 0;
};

struct TriggerGroup {
  const Rule* rule = nullptr;
  std::vector<TriggerEntry> entries;
};

using GroupList = std::vector<TriggerGroup>;

// Files the entry of one trigger row under its code: rows sharing a group rule form one group
// only while they follow each other; a rule that comes back after another one opens a new
// group. The one rule for joining rows, used by the loader and by whatever builds stores.
void AppendTriggerRow(GroupList& groups, const Rule* group_rule, TriggerEntry entry);
// Trigger code -> groups in file order: what a grouping step binds for (logic name, field).
// Open addressing: a table of tens of thousands of codes is searched with one or two cache
// misses rather than a walk from bucket to node. Its groups move while the table is filled,
// so nothing keeps a pointer to them before the load is over.
using TriggerCodeTable = boost::unordered_flat_map<std::string, GroupList, CodeHash, StringEqual>;
using TriggerFieldTable =
    boost::unordered_map<std::string, TriggerCodeTable, StringHash, StringEqual>;
using TriggerTable = boost::unordered_map<std::string, TriggerFieldTable, StringHash, StringEqual>;
using RuleTable = boost::unordered_map<std::string, Rule, StringHash, StringEqual>;
using CombinationTable =
    boost::unordered_map<std::string, std::vector<TriggerEntry>, CodeHash, StringEqual>;
// A code's text in the code file and the row it was read from.
struct CodeText {
  std::string text;
  uint32_t row = 0;
};
using CodeTextTable = boost::unordered_map<std::string, CodeText, StringHash, StringEqual>;

class ReferenceData {
 public:
  ReferenceData() = default;
  ReferenceData(const ReferenceData&) = delete;
  ReferenceData& operator=(const ReferenceData&) = delete;

  // Loads the six files from `folder`, to which each file name is appended directly (so it
  // ends with a path separator). True only when every file opened and no fault ended the load;
  // after false, *error says why for a person ("cannot open PATH" for each file that did not
  // open, or the fault, "RuleDefs.csv.enc, row 12: ..."). Whatever the result, the damage seen
  // in the files that were read is appended to *damage, one line each, in file order. Either
  // pointer may be null.
  bool Load(const std::string& folder, std::string* error = nullptr,
            std::vector<std::string>* damage = nullptr, std::string_view key = TableKey());

  // Lookups; nullptr when absent.
  const ValidationList* FindValidationList(std::string_view name) const;
  const CodeList* FindCodeList(std::string_view name) const;
  const Rule* FindRule(std::string_view name) const;
  const TriggerFieldTable* FindTriggerLogic(std::string_view logic) const;
  const TriggerCodeTable* FindTriggerTable(std::string_view logic, std::string_view field) const;
  const GroupList* FindTriggerGroups(std::string_view logic, std::string_view field,
                                     std::string_view code) const;
  const std::vector<TriggerEntry>* FindCombinations(std::string_view code) const;
  const std::string* FindCodeText(std::string_view code) const;
  // The name a trace gives table file `index` ("RuleDefs.csv.enc"); lives as long as the
  // program.
  static std::string_view TracedFileName(TableFileIndex index);
  // The code file's row of `code`; 0 when absent.
  uint32_t FindCodeRow(std::string_view code) const;
  // The memory that remembering where rows came from costs: row numbers and rule names.
  std::size_t SourceIndexBytes() const;

  const ValidationLists& validation_lists() const { return validation_lists_; }
  const ListDatabase& list_database() const { return lists_; }
  const CombinationTable& combinations() const { return combinations_; }

  // The tables, writable for the loaders (and for tests that build a store by hand).
  ValidationLists& mutable_validation_lists() { return validation_lists_; }
  ListDatabase& mutable_list_database() { return lists_; }
  RuleTable& mutable_rules() { return rules_; }
  TriggerTable& mutable_triggers() { return triggers_; }
  CombinationTable& mutable_combinations() { return combinations_; }
  CodeTextTable& mutable_codes() { return codes_; }

 private:
  ValidationLists validation_lists_;
  ListDatabase lists_;
  RuleTable rules_;
  TriggerTable triggers_;
  CombinationTable combinations_;
  CodeTextTable codes_;
};

// Looks a code up in a code list; nullptr when the list is absent or lacks the code.
inline const int32_t* FindListValue(const CodeList* list, std::string_view code) {
  if (!list) return nullptr;
  const CodeList::Entry* entry = list->find(code);
  return entry ? &entry->second : nullptr;
}

}  // namespace tessel

#endif  // TESSEL_REFDATA_REFERENCE_DATA_H_
