// make_tables: grows the plain sample tables into a table set of a real year's size, enciphered
// with the build's key, so that grouping can be measured (and checked) against tables whose rows
// no cache holds. The set stays valid, since every row it adds is a copy of a sample row with
// new names put in consistently:
//
//   - new diagnosis and procedure codes, each a copy of a sample code that has trigger rows:
//     it joins every code list and validation list its model is in and gets copies of the
//     model's trigger and combination rows, so every new code has a trigger;
//   - new HRGs, copies of the HRGs those trigger rows lead to, with the model HRG's own list
//     and trigger rows;
//   - new rules: copies of the sample rules (some reading copies of their code lists, with the
//     same rows), put in place of the model rule in a share of the copied trigger rows; and
//     rules of the clause types the sample does not use, over new code lists, which open an
//     extra trigger group in front of the copied rows of a share of the new codes.
//
// The same seed and the same sample give the same bytes on every machine: the generator draws
// from its own sequence, never from the standard library's distributions, and walks no hashed
// container in its own order.
//
//   make_tables --from PLAIN_SAMPLE_DIR -o DIR [--seed S] [--plain DIR]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tablefile/table_encoder.h"
#include "tablefile/table_key.h"

namespace tessel::bench {
namespace {

// How big the grown set is: about a year's design.
constexpr std::size_t kDiagnosisCodes = 70000;
constexpr std::size_t kProcedureCodes = 12000;
constexpr std::size_t kHrgs = 3000;
constexpr std::size_t kRules = 15000;
constexpr std::size_t kNewCodeLists = 600;
// Shares of the copied trigger rows and codes that get a copied rule or an extra group.
constexpr uint64_t kCopiedRulePercent = 30;
constexpr uint64_t kExtraGroupPercent = 15;
constexpr uint64_t kNewHrgPercent = 60;
// A code list is copied for a copied rule only while it is this small.
constexpr std::size_t kLargestCopiedList = 200;

using Row = std::vector<std::string>;

// splitmix64: small, fast and the same everywhere.
class Sequence {
 public:
  explicit Sequence(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number below `n` (n > 0).
  std::size_t Below(std::size_t n) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }
  bool Percent(uint64_t p) { return Below(100) < p; }
  char Digit() { return static_cast<char>('0' + Below(10)); }

 private:
  uint64_t state_;
};

struct Table {
  std::string header;  // with its line feed; empty for the headerless files
  std::vector<Row> rows;
};

Row SplitRow(const std::string& line) {
  Row fields;
  std::string field;
  for (char c : line) {
    if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

bool ReadTable(const std::string& path, bool has_header, Table* table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (has_header && std::getline(in, line)) table->header = line + "\n";
  while (std::getline(in, line)) {
    // A blank line ends a table for the loaders; nothing after it counts.
    if (line.empty()) break;
    table->rows.push_back(SplitRow(line));
  }
  return true;
}

std::string TableText(const Table& table) {
  std::string text = table.header;
  for (const Row& row : table.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) text += ',';
      text += row[i];
    }
    text += '\n';
  }
  return text;
}

class TableSet {
 public:
  TableSet(uint64_t seed) : random_(seed) {}

  bool Read(const std::string& folder) {
    return ReadTable(folder + "ValidationLists.csv", false, &validation_) &&
           ReadTable(folder + "Lists.csv", false, &lists_) &&
           ReadTable(folder + "RuleDefs.csv", false, &rules_) &&
           ReadTable(folder + "TriggerAndRulesToHrg.csv", true, &triggers_) &&
           ReadTable(folder + "Combination.csv", true, &combinations_) &&
           ReadTable(folder + "Code.csv", false, &codes_);
  }

  void Grow() {
    IndexSample();
    MakeHrgs();
    MakeCodes("ICD", kDiagnosisCodes);
    MakeCodes("OPCS", kProcedureCodes);
    WriteNewCodeListRows();
    MakeCodeLists();
    IndexListNames();
    MakeRules();
    WriteNewCodeTriggerRows();
  }

  bool Write(const std::string& folder, bool enciphered) const {
    const std::pair<const char*, const Table*> files[] = {
        {"ValidationLists.csv", &validation_}, {"Lists.csv", &lists_},
        {"RuleDefs.csv", &rules_},             {"TriggerAndRulesToHrg.csv", &triggers_},
        {"Combination.csv", &combinations_},   {"Code.csv", &codes_}};
    for (const auto& [name, table] : files) {
      std::string text = TableText(*table);
      std::string path = folder + name;
      if (enciphered) {
        text = EncipherTable(text, TableKey());
        path += ".enc";
      }
      std::ofstream out(path, std::ios::binary);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      if (!out.flush()) {
        std::fprintf(stderr, "make_tables: cannot write %s\n", path.c_str());
        return false;
      }
    }
    return true;
  }

 private:
  // A new code copied from a sample code, with what it takes from its model.
  struct NewCode {
    std::string code;
    std::string model;
    std::string field;  // "ICD" or "OPCS"
  };

  void IndexSample() {
    for (std::size_t i = 0; i < lists_.rows.size(); ++i) {
      list_rows_by_code_[lists_.rows[i][1]].push_back(i);
    }
    for (std::size_t i = 0; i < validation_.rows.size(); ++i) {
      validation_rows_by_code_[validation_.rows[i][1]].push_back(i);
      taken_.insert(validation_.rows[i][1]);
    }
    for (std::size_t i = 0; i < triggers_.rows.size(); ++i) {
      triggers_by_code_[triggers_.rows[i][2]].push_back(i);
      taken_.insert(triggers_.rows[i][4]);
    }
    for (std::size_t i = 0; i < combinations_.rows.size(); ++i) {
      combinations_by_code_[combinations_.rows[i][0]].push_back(i);
    }
    for (const Row& rule : rules_.rows) {
      if (sample_rules_.empty() || sample_rules_.back() != rule[0]) sample_rules_.push_back(rule[0]);
      rule_rows_[rule[0]].push_back(rule);
    }
  }

  // A name nothing in the set uses yet, shaped like `model`: its first character kept, its
  // digits drawn anew and, when that keeps colliding, one more digit on the end.
  std::string FreshName(const std::string& model) {
    std::string shape = model;
    for (int tries = 0;; ++tries) {
      std::string name = shape;
      for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] >= '0' && name[i] <= '9') name[i] = random_.Digit();
      }
      if (taken_.insert(name).second) return name;
      if (tries % 8 == 7 && shape.size() < 7) shape += '0';
    }
  }

  // Copies of the HRGs that the sample's diagnosis and procedure triggers lead to (not the
  // 'U' error groups, which carry meaning of their own).
  void MakeHrgs() {
    std::vector<std::string> models;
    std::set<std::string> seen;
    for (const Row& row : triggers_.rows) {
      if ((row[1] == "ICD" || row[1] == "OPCS") && !row[4].empty() && row[4][0] != 'U' &&
          seen.insert(row[4]).second) {
        models.push_back(row[4]);
      }
    }
    if (models.empty()) return;
    for (std::size_t i = 0; i < kHrgs; ++i) {
      const std::string& model = models[i % models.size()];
      std::string hrg = FreshName(model);
      new_hrgs_[model].push_back(hrg);
      CopyRowsNamingCode(model, hrg);
    }
  }

  // The list, validation and trigger rows that name `model` as their code, again for `code`.
  void CopyRowsNamingCode(const std::string& model, const std::string& code) {
    for (std::size_t i : Rows(list_rows_by_code_, model)) {
      Row row = lists_.rows[i];
      row[1] = code;
      lists_.rows.push_back(row);
    }
    for (std::size_t i : Rows(validation_rows_by_code_, model)) {
      Row row = validation_.rows[i];
      row[1] = code;
      validation_.rows.push_back(row);
    }
    for (std::size_t i : Rows(triggers_by_code_, model)) {
      if (triggers_.rows[i][1] == "ICD" || triggers_.rows[i][1] == "OPCS") continue;
      Row row = triggers_.rows[i];
      row[2] = code;
      triggers_.rows.push_back(row);
    }
  }

  static const std::vector<std::size_t>& Rows(
      const std::map<std::string, std::vector<std::size_t>>& index, const std::string& key) {
    static const std::vector<std::size_t> kNone;
    auto it = index.find(key);
    return it == index.end() ? kNone : it->second;
  }

  // New codes of the validation list `field`, modelled on its sample codes with trigger rows.
  void MakeCodes(const std::string& field, std::size_t total) {
    std::vector<std::string> models;
    std::size_t sample_count = 0;
    for (const Row& row : validation_.rows) {
      if (row[0] != field) continue;
      ++sample_count;
      for (std::size_t i : Rows(triggers_by_code_, row[1])) {
        if (triggers_.rows[i][1] == field) {
          models.push_back(row[1]);
          break;
        }
      }
    }
    if (models.empty()) return;
    for (std::size_t n = sample_count; n < total; ++n) {
      const std::string& model = models[random_.Below(models.size())];
      new_codes_.push_back(NewCode{FreshName(model), model, field});
    }
  }

  // Lists of new codes for the rules of the clause types the sample lacks.
  void MakeCodeLists() {
    if (new_codes_.empty()) return;
    for (std::size_t n = 0; n < kNewCodeLists; ++n) {
      std::string name = "GEN_List" + std::to_string(n);
      std::size_t size = 10 + random_.Below(190);
      for (std::size_t i = 0; i < size; ++i) {
        const NewCode& code = new_codes_[random_.Below(new_codes_.size())];
        lists_.rows.push_back({name, code.code, std::to_string(random_.Below(4))});
      }
      new_lists_.push_back(name);
    }
  }

  // Once the new codes are in their lists, so that a copied list holds them too.
  void IndexListNames() {
    for (std::size_t i = 0; i < lists_.rows.size(); ++i) {
      list_rows_by_name_[lists_.rows[i][0]].push_back(i);
    }
  }

  void MakeRules() {
    // Rules of the clause types the sample does not use, on the diagnoses and procedures.
    static const char* const kExtraTypes[] = {"NestedDataItemInList", "DGVPInList",
                                              "NestedDGVPInList",     "SumDistinctValues",
                                              "RelDataItemInList",    "AllDataItemInList"};
    std::size_t extra = new_lists_.empty() ? 0 : kRules / 3;
    for (std::size_t n = 0; n < extra; ++n) {
      std::string name = "GEN_Rule" + std::to_string(n);
      const char* type = kExtraTypes[n % 6];
      const char* item = random_.Percent(50) ? "Diagnosis" : "Procedure";
      std::string to = std::to_string(1 + random_.Below(30));
      std::string threshold = std::to_string(random_.Below(3));
      const std::string& list = new_lists_[random_.Below(new_lists_.size())];
      rules_.rows.push_back({name, type, item, "1", to, threshold, list});
      extra_rules_.push_back(name);
    }
    // Copies of the sample rules, some on copies of their lists.
    std::vector<std::string> copyable;
    for (const std::string& rule : sample_rules_) copyable.push_back(rule);
    for (std::size_t n = 0; n + extra < kRules && !copyable.empty(); ++n) {
      const std::string& model = copyable[n % copyable.size()];
      std::string name = model + "_G" + std::to_string(n);
      for (Row row : rule_rows_[model]) {
        row[0] = name;
        row[6] = CopiedListName(row[6], n);
        rules_.rows.push_back(row);
      }
      rule_copies_[model].push_back(name);
    }
  }

  // A copy of the list `name` (same rows, new name) when it is small enough, else `name`.
  // "_CC" stays in the name: it decides which diagnoses a clause reads.
  std::string CopiedListName(const std::string& name, std::size_t n) {
    const std::vector<std::size_t>& rows = Rows(list_rows_by_name_, name);
    if (rows.empty() || rows.size() > kLargestCopiedList || !random_.Percent(50)) return name;
    std::string copy = name + "_G" + std::to_string(n);
    for (std::size_t i : rows) {
      Row row = lists_.rows[i];
      row[0] = copy;
      lists_.rows.push_back(row);
    }
    return copy;
  }

  // A copy of the sample rule `rule` when one was made and the draw says so, else `rule`.
  std::string MaybeCopiedRule(const std::string& rule) {
    auto it = rule_copies_.find(rule);
    if (it == rule_copies_.end() || !random_.Percent(kCopiedRulePercent)) return rule;
    return it->second[random_.Below(it->second.size())];
  }

  std::string MaybeNewHrg(const std::string& hrg) {
    auto it = new_hrgs_.find(hrg);
    if (it == new_hrgs_.end() || !random_.Percent(kNewHrgPercent)) return hrg;
    return it->second[random_.Below(it->second.size())];
  }

  void WriteNewCodeListRows() {
    for (const NewCode& code : new_codes_) {
      validation_.rows.push_back({code.field, code.code});
      for (std::size_t i : Rows(list_rows_by_code_, code.model)) {
        Row row = lists_.rows[i];
        row[1] = code.code;
        lists_.rows.push_back(row);
      }
    }
  }

  void WriteNewCodeTriggerRows() {
    for (const NewCode& code : new_codes_) {
      WriteTriggerRows(code);
      for (std::size_t i : Rows(combinations_by_code_, code.model)) {
        Row row = combinations_.rows[i];
        std::string replacement = Replaced(row[2], code.model, code.code);
        for (std::size_t t : Rows(triggers_by_code_, row[2])) {
          Row trigger = triggers_.rows[t];
          trigger[2] = replacement;
          triggers_.rows.push_back(trigger);
        }
        row[0] = code.code;
        row[2] = replacement;
        combinations_.rows.push_back(row);
      }
    }
  }

  // The model's trigger rows of its own field for the new code. A copied rule replaces the
  // same rule throughout, so that rows which formed one group still do.
  void WriteTriggerRows(const NewCode& code) {
    std::map<std::string, std::string> group_rules;
    bool first = true;
    for (std::size_t i : Rows(triggers_by_code_, code.model)) {
      Row row = triggers_.rows[i];
      if (row[1] != code.field) continue;
      row[2] = code.code;
      if (first && !extra_rules_.empty() && random_.Percent(kExtraGroupPercent)) {
        Row extra = row;
        extra[6] = extra_rules_[random_.Below(extra_rules_.size())];
        triggers_.rows.push_back(extra);
      }
      first = false;
      row[3] = MaybeCopiedRule(row[3]);
      auto group = group_rules.find(row[6]);
      if (group == group_rules.end()) {
        group = group_rules.emplace(row[6], MaybeCopiedRule(row[6])).first;
      }
      row[6] = group->second;
      row[4] = MaybeNewHrg(row[4]);
      triggers_.rows.push_back(row);
    }
  }

  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  Sequence random_;
  Table validation_, lists_, rules_, triggers_, combinations_, codes_;
  std::map<std::string, std::vector<std::size_t>> list_rows_by_code_, list_rows_by_name_,
      validation_rows_by_code_, triggers_by_code_, combinations_by_code_;
  std::set<std::string> taken_;
  std::vector<std::string> sample_rules_;
  std::map<std::string, std::vector<Row>> rule_rows_;
  std::map<std::string, std::vector<std::string>> rule_copies_, new_hrgs_;
  std::vector<NewCode> new_codes_;
  std::vector<std::string> new_lists_, extra_rules_;
};

constexpr const char* kUsage =
    "usage: make_tables --from PLAIN_SAMPLE_DIR -o DIR [--seed S] [--plain DIR]\n";

std::string Folder(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

int Main(int argc, char** argv) {
  std::string from, output, plain;
  uint64_t seed = 2019;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
    std::string value = argv[++i];
    if (arg == "--from") {
      from = Folder(value);
    } else if (arg == "-o" || arg == "--output") {
      output = Folder(value);
    } else if (arg == "--plain") {
      plain = Folder(value);
    } else if (arg == "--seed") {
      seed = std::strtoull(value.c_str(), nullptr, 10);
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (from.empty() || output.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  TableSet tables(seed);
  if (!tables.Read(from)) {
    std::fprintf(stderr, "make_tables: cannot read the six plain tables in %s\n", from.c_str());
    return 1;
  }
  tables.Grow();
  if (!tables.Write(output, true)) return 1;
  if (!plain.empty() && !tables.Write(plain, false)) return 1;
  return 0;
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) { return tessel::bench::Main(argc, argv); }
