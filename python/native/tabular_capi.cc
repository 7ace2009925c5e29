#include "tabular_capi.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "growing_call.h"
#include "tabular/answer_tables.h"
#include "tabular/csv_reader.h"
#include "tabular/tabular_grouping.h"

#define TESSEL_TABULAR_EXPORT __attribute__((visibility("default")))

struct TesselTables {
  tessel::tabular::TableText text;
  bool has_spells = false;
};

namespace {

using tessel::tabular::CsvReader;
using tessel::tabular::CsvRecord;
using tessel::tabular::SpellUnit;
using tessel::tabular::TableText;
using tessel::tabular::TabularGrouping;
using tessel::tabular::TabularOptions;

constexpr int32_t kTableCount = 5;

std::string* TableOf(TableText* text, int32_t index) {
  std::string* tables[kTableCount] = {&text->episodes, &text->spells, &text->unbundled,
                                      &text->lists, &text->errors};
  return index >= 0 && index < kTableCount ? tables[index] : nullptr;
}

void CopyError(const std::string& message, char* error, size_t capacity) {
  if (!error || capacity == 0) return;
  size_t n = message.size() < capacity - 1 ? message.size() : capacity - 1;
  std::memcpy(error, message.data(), n);
  error[n] = '\0';
}

std::string StringMember(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return "";
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// The options of one run from their JSON text; false with *error set.
bool ReadOptions(const char* json, TabularOptions* options, char* delimiter,
                 std::string* input_name, std::string* error) {
  rapidjson::Document document;
  document.Parse(json ? json : "");
  if (document.HasParseError() || !document.IsObject()) {
    *error = "the options are not a JSON object";
    return false;
  }
  options->method = StringMember(document, "method");
  options->spell_key = StringMember(document, "spell_key");
  options->episode_order = StringMember(document, "episode_order");
  auto keep = document.FindMember("keep");
  if (keep != document.MemberEnd() && keep->value.IsArray()) {
    for (const auto& column : keep->value.GetArray()) {
      if (column.IsString()) options->keep.emplace_back(column.GetString());
    }
  }
  auto map = document.FindMember("map");
  if (map != document.MemberEnd() && map->value.IsArray()) {
    for (const auto& pair : map->value.GetArray()) {
      if (!pair.IsArray() || pair.Size() != 2 || !pair[0].IsString() || !pair[1].IsString()) {
        *error = "each mapping entry must be a pair of column and field names";
        return false;
      }
      options->map.emplace_back(pair[0].GetString(), pair[1].GetString());
    }
  }
  std::string delimiters = StringMember(document, "delimiter");
  if (delimiters.size() > 1) {
    *error = "the delimiter must be one character";
    return false;
  }
  *delimiter = delimiters.empty() ? ',' : delimiters[0];
  *input_name = StringMember(document, "input");
  if (input_name->empty()) *input_name = "frame";
  return true;
}

// Answers every unit that is ready, in order, into the tables.
void AnswerReadyUnits(TabularGrouping* grouping, TesselProcessFunction process,
                      std::vector<char>* buffer, TableText* text) {
  SpellUnit unit;
  while (grouping->NextUnit(&unit)) {
    std::string_view answer;
    if (!unit.request.empty()) {
      std::size_t length = tessel::tools::CallGrowing(
          *buffer, [&](char* out, std::size_t capacity) {
            return process(0, unit.request.c_str(), out, capacity);
          });
      answer = std::string_view(buffer->data(), length);
    }
    grouping->AddAnswer(unit, answer, text);
  }
}

TesselTables* Group(const char* schema, const char* options_json, std::string_view csv,
                    TesselProcessFunction process, std::string* error) {
  TabularOptions options;
  char delimiter = ',';
  std::string input_name;
  if (!ReadOptions(options_json, &options, &delimiter, &input_name, error)) return nullptr;
  std::unique_ptr<TabularGrouping> grouping = TabularGrouping::Create(
      schema ? schema : "", options, delimiter, {input_name}, error);
  if (!grouping) return nullptr;

  CsvReader reader(csv, delimiter);
  CsvRecord record;
  if (reader.Next(&record) != CsvReader::Status::kRecord) {
    *error = input_name + " has no header row";
    return nullptr;
  }
  if (!grouping->CheckHeader(record, error) || !grouping->StartInput(0, record, error)) {
    return nullptr;
  }
  auto tables = std::make_unique<TesselTables>();
  tables->has_spells = grouping->has_spells();
  grouping->Headers(&tables->text);
  std::vector<char> buffer(64 * 1024);
  CsvReader::Status status;
  while ((status = reader.Next(&record)) == CsvReader::Status::kRecord) {
    grouping->AddRecord(record);
    AnswerReadyUnits(grouping.get(), process, &buffer, &tables->text);
  }
  if (status == CsvReader::Status::kError) {
    *error = input_name + ": " + reader.error();
    return nullptr;
  }
  grouping->Finish();
  AnswerReadyUnits(grouping.get(), process, &buffer, &tables->text);
  return tables.release();
}

}  // namespace

extern "C" {

TESSEL_TABULAR_EXPORT int32_t tessel_tabular_table_count(void) { return kTableCount; }

TESSEL_TABULAR_EXPORT const char* tessel_tabular_table_name(int32_t index) {
  return index >= 0 && index < kTableCount
             ? tessel::tabular::AnswerTables::kFileNames[index]
             : nullptr;
}

TESSEL_TABULAR_EXPORT TesselTables* tessel_tabular_group(const char* schema,
                                                         const char* options_json,
                                                         const char* csv, size_t csv_length,
                                                         TesselProcessFunction process,
                                                         char* error, size_t error_capacity) {
  if (!process || (!csv && csv_length > 0)) {
    CopyError("no plug-in function or no text was given", error, error_capacity);
    return nullptr;
  }
  try {
    std::string message;
    TesselTables* tables =
        Group(schema, options_json, std::string_view(csv ? csv : "", csv_length), process,
              &message);
    if (!tables) CopyError(message, error, error_capacity);
    return tables;
  } catch (const std::exception& e) {
    // Only memory exhaustion throws here; it must not unwind into the caller's runtime.
    CopyError(std::string("grouping the rows failed: ") + e.what(), error, error_capacity);
  } catch (...) {
    CopyError("grouping the rows failed", error, error_capacity);
  }
  return nullptr;
}

TESSEL_TABULAR_EXPORT const char* tessel_tabular_table(const TesselTables* tables,
                                                       int32_t index, size_t* length) {
  if (length) *length = 0;
  if (!tables || index < 0 || index >= kTableCount) return nullptr;
  if (index == 1 && !tables->has_spells) return nullptr;
  const std::string* text = TableOf(const_cast<TableText*>(&tables->text), index);
  if (length) *length = text->size();
  return text->data();
}

TESSEL_TABULAR_EXPORT void tessel_tabular_free(TesselTables* tables) { delete tables; }

}  // extern "C"
