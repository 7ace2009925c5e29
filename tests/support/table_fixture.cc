#include "support/table_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

#include "support/test_paths.h"
#include "tablefile/table_encoder.h"
#include "tablefile/table_files.h"

namespace tessel::testing {

namespace {

// The header lines the two headered files carry; the loaders skip them unread.
constexpr char kTriggerHeader[] =
    "Logic,TriggerField,TriggerCode,EntryRule,HRG,Notes,GroupRule,ErrorCode";
constexpr char kCombinationHeader[] = "Code,Rule,Replacement";

std::string MakeTemporaryFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tessel-tables-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
    return std::string();
  }
  return pattern + "/";
}

}  // namespace

std::string JoinRows(const std::vector<std::string>& rows, std::string_view header) {
  std::string text;
  if (!header.empty()) {
    text.append(header);
    text.push_back('\n');
  }
  for (const std::string& row : rows) {
    text += row;
    text.push_back('\n');
  }
  return text;
}

TableFolder::TableFolder(const TableRows& rows, std::string_view key)
    : path_(MakeTemporaryFolder()) {
  const std::string texts[6] = {
      JoinRows(rows.validation_lists), JoinRows(rows.lists),
      JoinRows(rows.rules),            JoinRows(rows.triggers, kTriggerHeader),
      JoinRows(rows.combinations, kCombinationHeader), JoinRows(rows.codes),
  };
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    WriteRaw(kTableFiles[i].EncipheredName(), EncipherTable(texts[i], key));
  }
}

TableFolder::~TableFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TableFolder::WriteRaw(std::string_view file_name, std::string_view bytes) const {
  if (path_.empty()) return;  // no folder: already reported
  const std::string file = path_ + std::string(file_name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

void TableFolder::Remove(std::string_view file_name) const {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_ + std::string(file_name), ignored);
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TableRows SampleRows() {
  const std::string root = SourceDir() + "/data/sample/";
  TableRows rows;
  std::vector<std::string>* const tables[kTableFileCount] = {
      &rows.validation_lists, &rows.lists,        &rows.rules,
      &rows.triggers,         &rows.combinations, &rows.codes,
  };
  for (const char* part : {"common", "renal", "apc", "criticalcare", "outpatient"}) {
    for (std::size_t i = 0; i < kTableFileCount; ++i) {
      std::vector<std::string> lines = ReadLines(root + part + "/" + kTableFiles[i].PlainName());
      tables[i]->insert(tables[i]->end(), lines.begin(), lines.end());
    }
  }
  return rows;
}

void DropRowsStartingWith(std::vector<std::string>* rows, const std::string& first) {
  const std::string prefix = first + ",";
  rows->erase(std::remove_if(rows->begin(), rows->end(),
                             [&](const std::string& row) {
                               return row.compare(0, prefix.size(), prefix) == 0;
                             }),
              rows->end());
}

void LoadTables(const TableRows& rows, ReferenceData* data) {
  TableFolder folder(rows);
  std::string error;
  if (!data->Load(folder.path(), &error)) ADD_FAILURE() << "tables did not load: " << error;
}

}  // namespace tessel::testing
