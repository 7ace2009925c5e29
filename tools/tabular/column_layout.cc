#include "tabular/column_layout.h"

#include <algorithm>
#include <map>

#include "tabular/csv_reader.h"

namespace tessel::tabular {

namespace {

// The usual column names of the national data sets, for fields whose own name differs.
struct Alias {
  const char* column;
  const char* field;
};
constexpr Alias kSingleAliases[] = {
    {"STARTAGE", "Age"},    // admitted care: age at the start of the episode
    {"APPTAGE", "Age"},     // outpatients: age at the appointment
    {"ARRIVALAGE", "Age"},  // emergency care: age on arrival
    {"EPIDUR", "EpiDur"},
};
constexpr Alias kListAliases[] = {
    {"DIAG", "Diagnosis"},
    {"DIAG_4", "Diagnosis"},
    {"OPER", "Procedure"},
    {"OPER_4", "Procedure"},
};

std::string Folded(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  std::string out(text.substr(begin, end - begin + 1));
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// "DIAG_01" -> ("DIAG", 1); "OPER3" -> ("OPER", 3). False for a name without trailing digits.
bool SplitNumbered(const std::string& name, std::string* stem, int* number) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  if (digits == name.size() || digits == 0 || name.size() - digits > 6) return false;
  *number = std::stoi(name.substr(digits));
  std::size_t stem_end = digits;
  if (name[stem_end - 1] == '_') --stem_end;
  if (stem_end == 0) return false;
  *stem = name.substr(0, stem_end);
  return true;
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The one column named `name`, or -1; a name given twice is the first of them.
int FindColumn(const std::vector<std::string>& folded, const std::string& name) {
  std::string wanted = Folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool ReadColumnMap(std::string_view text, std::vector<std::pair<std::string, std::string>>* map,
                   std::string* error) {
  CsvReader reader(text, ',');
  CsvRecord record;
  while (reader.Next(&record) == CsvReader::Status::kRecord) {
    if (!record.fields.empty() && !record.fields[0].empty() && record.fields[0][0] == '#') {
      continue;
    }
    std::string column = record.fields.size() == 2 ? Folded(record.fields[0]) : "";
    std::string field = record.fields.size() == 2 ? Folded(record.fields[1]) : "";
    if (!record.error.empty() || column.empty() || field.empty()) {
      *error = "line " + std::to_string(record.line) + " is not a pair \"column,field\"";
      return false;
    }
    // The field keeps its own spelling: it is looked up in the schema ignoring case.
    map->emplace_back(column, std::string(record.fields[1]));
  }
  return true;
}

bool BuildColumnLayout(const MethodFields& fields, const std::vector<std::string>& header,
                       const TabularOptions& options, ColumnLayout* layout, std::string* error) {
  std::vector<std::string> folded;
  for (const std::string& name : header) folded.push_back(Folded(name));
  std::vector<std::string> problems;

  // Field names by their folded spelling.
  std::map<std::string, const FieldInfo*> by_name;
  for (const FieldInfo& field : fields.inputs) by_name[Folded(field.name)] = &field;
  std::map<std::string, const FieldInfo*> single_names;  // column name -> single field
  std::map<std::string, const FieldInfo*> list_stems;    // stem -> list field
  std::map<std::string, std::vector<std::string>> tried;  // field -> names looked for
  for (const FieldInfo& field : fields.inputs) {
    (field.is_list ? list_stems : single_names)[Folded(field.name)] = &field;
    tried[field.name].push_back(field.is_list ? field.name + "_1, ..." : field.name);
  }
  auto add_name = [&](const std::string& column, const std::string& field_name, bool from_map) {
    auto it = by_name.find(Folded(field_name));
    if (it == by_name.end()) {
      if (from_map) {
        problems.push_back("the mapping names field " + field_name + ", which " + fields.name +
                           " does not take");
      }
      return;
    }
    const FieldInfo* field = it->second;
    std::string name = Folded(column);
    (field->is_list ? list_stems : single_names)[name] = field;
    tried[field->name].push_back(field->is_list ? name + "_1, ..." : name);
  };
  for (const Alias& alias : kSingleAliases) add_name(alias.column, alias.field, false);
  for (const Alias& alias : kListAliases) add_name(alias.column, alias.field, false);
  for (const auto& [column, field] : options.map) add_name(column, field, true);

  ColumnLayout built;
  built.header_size = header.size();
  std::map<std::string, std::vector<int>> claims;  // single field -> columns
  // List field -> number -> columns.
  std::map<std::string, std::map<int, std::vector<int>>> numbered;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const int column = static_cast<int>(i);
    if (folded[i] == "ID") {
      if (built.id_column >= 0) {
        problems.push_back("the episode Id is claimed by columns " + header[built.id_column] +
                           " and " + header[i]);
      }
      built.id_column = column;
      continue;
    }
    auto single = single_names.find(folded[i]);
    if (single != single_names.end()) {
      claims[single->second->name].push_back(column);
      continue;
    }
    if (list_stems.count(folded[i])) {
      problems.push_back("column " + header[i] + " names the list field " +
                         list_stems[folded[i]]->name + ": its columns are numbered (" +
                         header[i] + "_1, " + header[i] + "_2, ...)");
      continue;
    }
    std::string stem;
    int number = 0;
    if (!SplitNumbered(folded[i], &stem, &number)) continue;
    auto list = list_stems.find(stem);
    if (list != list_stems.end()) numbered[list->second->name][number].push_back(column);
  }

  for (const FieldInfo& field : fields.inputs) {
    if (field.is_list) {
      auto found = numbered.find(field.name);
      if (found == numbered.end()) {
        if (field.required) {
          problems.push_back("required field " + field.name + " has no column (looked for " +
                             Join(tried[field.name]) + ")");
        }
        continue;
      }
      ColumnLayout::List list{field.name, {}};
      for (const auto& [number, columns] : found->second) {
        if (columns.size() > 1) {
          std::vector<std::string> names;
          for (int c : columns) names.push_back(header[c]);
          problems.push_back("position " + std::to_string(number) + " of " + field.name +
                             " is claimed by columns " + Join(names));
        }
        list.columns.push_back(columns.front());
      }
      built.lists.push_back(std::move(list));
      continue;
    }
    auto found = claims.find(field.name);
    if (found == claims.end()) {
      if (field.required) {
        problems.push_back("required field " + field.name + " has no column (looked for " +
                           Join(tried[field.name]) + ")");
      }
      continue;
    }
    if (found->second.size() > 1) {
      std::vector<std::string> names;
      for (int c : found->second) names.push_back(header[c]);
      problems.push_back("field " + field.name + " is claimed by columns " + Join(names));
    }
    built.singles.push_back({field.name, found->second.front()});
  }

  auto named_column = [&](const std::string& name, const char* what) {
    int column = FindColumn(folded, name);
    if (column < 0) {
      problems.push_back("the " + std::string(what) + " column " + name +
                         " is not in the header");
    }
    return column;
  };
  if (!options.spell_key.empty()) built.key_column = named_column(options.spell_key, "spell key");
  if (!options.episode_order.empty()) {
    built.order_column = named_column(options.episode_order, "episode order");
  }
  for (const std::string& name : options.keep) {
    built.keep_columns.push_back(named_column(name, "kept"));
  }

  if (!problems.empty()) {
    std::string text;
    for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    *error = text + "; the header has " + Join(header);
    return false;
  }
  *layout = std::move(built);
  return true;
}

}  // namespace tessel::tabular
