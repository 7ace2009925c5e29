#include "refdata/reference_data.h"

#include <utility>

#include "refdata/table_loaders.h"
#include "tablefile/table_files.h"

namespace tessel {

void AppendTriggerRow(GroupList& groups, const Rule* group_rule, TriggerEntry entry) {
  if (!groups.empty() && groups.back().rule == group_rule) {
    groups.back().entries.push_back(std::move(entry));
  } else {
    groups.push_back(TriggerGroup{group_rule, {std::move(entry)}});
  }
}

bool ReferenceData::Load(const std::string& folder, std::string_view key) {
  last_error_.clear();
  bool all_opened = true;
  bool faulted = false;
  auto note = [this](const std::string& text) {
    if (!last_error_.empty()) last_error_ += "; ";
    last_error_ += text;
  };
  // Runs the loader of file `index` unless an earlier file faulted. A file that does not
  // open leaves its table empty but the later files still load. After a fault the later
  // tables are only emptied: their old entries would point at rules the reload already
  // replaced.
  auto run = [&](int index, auto load, auto& table) {
    if (faulted) {
      table.clear();
      return;
    }
    const std::string name = kTableFiles[index].EncipheredName();
    const std::string path = folder + name;
    const TableLoadResult result = load(path);
    if (!result.opened) {
      all_opened = false;
      note("cannot open " + path);
    }
    if (result.fault) {
      faulted = true;
      note(name + ", row " + std::to_string(result.row) + ": " +
           result.fault);
    }
  };
  // Order matters: rules refer to the list database, triggers and combinations to the rules.
  run(0, [&](const std::string& p) { return LoadValidationLists(p, key, &validation_lists_); },
      validation_lists_);
  run(1, [&](const std::string& p) { return LoadListDatabase(p, key, &lists_); }, lists_);
  run(2, [&](const std::string& p) { return LoadRules(p, key, lists_, &rules_); }, rules_);
  run(3, [&](const std::string& p) { return LoadTriggers(p, key, rules_, &triggers_); },
      triggers_);
  run(4, [&](const std::string& p) { return LoadCombinations(p, key, rules_, &combinations_); },
      combinations_);
  run(5, [&](const std::string& p) { return LoadCodes(p, key, &codes_); }, codes_);
  return all_opened && !faulted;
}

const ValidationList* ReferenceData::FindValidationList(std::string_view name) const {
  auto it = validation_lists_.find(name);
  return it == validation_lists_.end() ? nullptr : &it->second;
}

const CodeList* ReferenceData::FindCodeList(std::string_view name) const {
  auto it = lists_.find(name);
  return it == lists_.end() ? nullptr : &it->second;
}

const Rule* ReferenceData::FindRule(std::string_view name) const {
  auto it = rules_.find(name);
  return it == rules_.end() ? nullptr : &it->second;
}

const TriggerFieldTable* ReferenceData::FindTriggerLogic(std::string_view logic) const {
  auto it = triggers_.find(logic);
  return it == triggers_.end() ? nullptr : &it->second;
}

const TriggerCodeTable* ReferenceData::FindTriggerTable(std::string_view logic,
                                                        std::string_view field) const {
  const TriggerFieldTable* fields = FindTriggerLogic(logic);
  if (!fields) return nullptr;
  auto it = fields->find(field);
  return it == fields->end() ? nullptr : &it->second;
}

const GroupList* ReferenceData::FindTriggerGroups(std::string_view logic, std::string_view field,
                                                  std::string_view code) const {
  const TriggerCodeTable* codes = FindTriggerTable(logic, field);
  if (!codes) return nullptr;
  auto it = codes->find(code);
  return it == codes->end() ? nullptr : &it->second;
}

const std::vector<TriggerEntry>* ReferenceData::FindCombinations(std::string_view code) const {
  auto it = combinations_.find(code);
  return it == combinations_.end() ? nullptr : &it->second;
}

const std::string* ReferenceData::FindCodeText(std::string_view code) const {
  auto it = codes_.find(code);
  return it == codes_.end() ? nullptr : &it->second;
}

}  // namespace tessel
