#include "support/table_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

#include "refdata/table_encoder.h"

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
  for (int i = 0; i < 6; ++i) WriteRaw(ReferenceData::kFileNames[i], EncipherTable(texts[i], key));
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

void LoadTables(const TableRows& rows, ReferenceData* data) {
  TableFolder folder(rows);
  if (!data->Load(folder.path())) ADD_FAILURE() << "tables did not load: " << data->last_error();
}

}  // namespace tessel::testing
