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

bool ReferenceData::Load(const std::string& folder, std::string* error,
                         std::vector<std::string>* damage, std::string_view key) {
  std::string reasons;
  bool all_opened = true;
  bool faulted = false;
  auto note = [&reasons](const std::string& text) {
    if (!reasons.empty()) reasons += "; ";
    reasons += text;
  };
  // Runs the loader of file `index` unless an earlier file faulted. A file that does not
  // open leaves its table empty but the later files still load. After a fault the later
  // tables are only emptied: their old entries would point at rules the reload already
  // replaced.
  auto run = [&](std::size_t index, auto load, auto& table) {
    if (faulted) {
      table.clear();
      return;
    }
    const TableFile& file = kTableFiles[index];
    TableReading reading(file, file.EncipheredName(), damage);
    const std::string path = folder + file.EncipheredName();
    if (!reading.Open(path, key)) {
      table.clear();
      all_opened = false;
      note("cannot open " + path);
      return;
    }
    std::string fault;
    if (!load(&reading, &fault)) {
      faulted = true;
      note(fault);
    }
  };
  // Order matters: rules refer to the list database, triggers and combinations to the rules.
  run(kValidationListsFile,
      [&](TableReading* f, std::string* e) { return LoadValidationLists(f, &validation_lists_, e); },
      validation_lists_);
  run(kListsFile, [&](TableReading* f, std::string* e) { return LoadListDatabase(f, &lists_, e); },
      lists_);
  run(kRuleDefsFile,
      [&](TableReading* f, std::string* e) { return LoadRules(f, lists_, &rules_, e); }, rules_);
  run(kTriggersFile,
      [&](TableReading* f, std::string* e) { return LoadTriggers(f, rules_, &triggers_, e); },
      triggers_);
  run(kCombinationFile,
      [&](TableReading* f, std::string* e) {
        return LoadCombinations(f, rules_, &combinations_, e);
      },
      combinations_);
  run(kCodeFile, [&](TableReading* f, std::string* e) { return LoadCodes(f, &codes_, e); },
      codes_);
  if (error) *error = reasons;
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
  return it == codes_.end() ? nullptr : &it->second.text;
}

std::string_view ReferenceData::TracedFileName(TableFileIndex index) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const TableFile& file : kTableFiles) all.push_back(file.EncipheredName());
    return all;
  }();
  return index < names.size() ? std::string_view(names[index]) : std::string_view();
}

uint32_t ReferenceData::FindCodeRow(std::string_view code) const {
  auto it = codes_.find(code);
  return it == codes_.end() ? 0 : it->second.row;
}

namespace {

// What a string holds beyond its own object: nothing while the text fits inside it.
std::size_t HeldBytes(const std::string& text) {
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

}  // namespace

std::size_t ReferenceData::SourceIndexBytes() const {
  std::size_t rows = codes_.size();
  std::size_t bytes = 0;
  for (const auto& [name, rule] : rules_) {
    rows += rule.clauses.size();
    bytes += sizeof(std::string) + HeldBytes(rule.name);
  }
  for (const auto& [logic, fields] : triggers_) {
    for (const auto& [field, codes] : fields) {
      for (const auto& [code, groups] : codes) {
        for (const TriggerGroup& group : groups) rows += group.entries.size();
      }
    }
  }
  for (const auto& [code, entries] : combinations_) rows += entries.size();
  return bytes + rows * sizeof(uint32_t);
}

}  // namespace tessel
