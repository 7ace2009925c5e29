#include "csv_request.h"

#include <memory>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "csv_options.h"
#include "tabular/csv_reader.h"
#include "tabular/tabular_grouping.h"

namespace tessel::tools {

namespace {

using Outcome = CsvRequest::Outcome;

CsvRequest Problem(Outcome outcome, std::string message) {
  CsvRequest answer;
  answer.outcome = outcome;
  answer.text = std::move(message);
  return answer;
}

std::string TooLong() {
  return "the first spell runs past " + std::to_string(kMaxPastedRows) +
         " rows; paste the rows of one spell";
}

}  // namespace

bool ReadCsvPasteQuery(std::string_view target, CsvPasteOptions* options, std::string* error) {
  auto url = boost::urls::parse_origin_form(target);
  if (!url) {
    *error = "the request target is not a path with a query string";
    return false;
  }
  std::vector<std::string> seen;
  std::string delimiter;
  for (const auto& param : url->params()) {
    std::string* into = nullptr;
    if (param.key == "method") into = &options->table.method;
    else if (param.key == "spell_key") into = &options->table.spell_key;
    else if (param.key == "episode_order") into = &options->table.episode_order;
    else if (param.key == "delimiter") into = &delimiter;
    if (into == nullptr) {
      *error = "unknown parameter " + std::string(param.key) +
               "; this takes method, spell_key, episode_order and delimiter";
      return false;
    }
    for (const std::string& key : seen) {
      if (key == param.key) {
        *error = "the parameter " + key + " is given twice";
        return false;
      }
    }
    seen.emplace_back(param.key);
    *into = std::string(param.value);
  }
  if (options->table.method.empty()) {
    *error = "name the grouping method: ?method=APC, for example";
    return false;
  }
  if (!ReadDelimiter(delimiter, &options->delimiter)) {
    *error = "delimiter takes , ; | or tab, not " + delimiter;
    return false;
  }
  return true;
}

CsvRequest RequestFromCsv(std::string_view schema, const CsvPasteOptions& options,
                          std::string_view csv) {
  std::string error;
  std::unique_ptr<tabular::TabularGrouping> grouping = tabular::TabularGrouping::Create(
      schema, options.table, options.delimiter, {"the pasted text"}, &error);
  if (!grouping) return Problem(Outcome::kBadOptions, error);

  tabular::CsvReader reader(csv, options.delimiter);
  tabular::CsvRecord record;
  if (reader.Next(&record) != tabular::CsvReader::Status::kRecord) {
    return Problem(Outcome::kUnusable, "the text is empty: paste the header row, then the rows");
  }
  if (!grouping->StartInput(0, record, &error)) return Problem(Outcome::kUnusable, error);

  // Rows are read only until the first spell is complete, so that a long paste costs no more
  // than its first spell.
  tabular::SpellUnit unit;
  bool ended = false;
  int rows = 0;  // the first spell's, and the first of the next
  while (!grouping->NextUnit(&unit)) {
    if (ended) {
      return Problem(Outcome::kUnusable, "the text has a header but no rows below it");
    }
    switch (reader.Next(&record)) {
      case tabular::CsvReader::Status::kRecord:
        if (++rows > kMaxPastedRows + 1) return Problem(Outcome::kUnusable, TooLong());
        grouping->AddRecord(record);
        break;
      case tabular::CsvReader::Status::kEnd:
        grouping->Finish();
        ended = true;
        break;
      case tabular::CsvReader::Status::kError:
        return Problem(Outcome::kUnusable, "the text cannot be read: " + reader.error());
    }
  }
  if (unit.rows.size() > static_cast<std::size_t>(kMaxPastedRows)) {
    return Problem(Outcome::kUnusable, TooLong());
  }
  for (const tabular::UnitRow& row : unit.rows) {
    if (!row.error.empty()) {
      return Problem(Outcome::kUnusable, "line " + std::to_string(row.line) + ": " + row.error);
    }
  }
  CsvRequest answer;
  answer.outcome = Outcome::kRequest;
  answer.text = std::move(unit.request);
  return answer;
}

}  // namespace tessel::tools
