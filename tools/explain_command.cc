#include "explain_command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include <CLI/CLI.hpp>
#include <rapidjson/document.h>

#include "plugin_library.h"
#include "prepare_outcome.h"
#include "csv_grouping.h"
#include "csv_options.h"
#include "install_paths.h"
#include "prepared_plugin.h"
#include "tablefile/table_key.h"
#include "table_rows.h"
#include "trace_text.h"
#include "traced_request.h"

namespace tessel::tools {

namespace {

constexpr const char* kUsage =
    "usage: tessel explain [--data DIR] [--json] [--allow-damaged-tables] FILE|-\n"
    "       tessel explain --csv --method M [--spell-key COL] [--episode-order COL]\n"
    "                      [--map FILE] [--delimiter D] [options above] FILE|-\n"
    "  With --csv, FILE is a CSV extract and its first spell is explained, read as\n"
    "  tessel group --csv reads it.\n";

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool ReadInput(const std::string& file, std::string* text, std::string* error) {
  if (file == "-") {
    text->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read " + file;
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The request `tessel group --csv` makes of the first spell of the extract at `path`.
bool FirstCsvRequest(const PluginLibrary& plugin, const std::string& path,
                     const tabular::TabularOptions& options, char delimiter,
                     std::string* request, std::string* error) {
  std::vector<char> buffer(64 * 1024);
  const std::size_t length = plugin.CallGrowing(
      buffer, [&](char* out, std::size_t capacity) { return plugin.GetSchema(out, capacity); });
  std::unique_ptr<tabular::TabularGrouping> grouping = tabular::TabularGrouping::Create(
      std::string_view(buffer.data(), length), options, delimiter, ExtractNames({path}), error);
  int64_t total_bytes = 0;
  if (!grouping || !CheckExtracts({path}, delimiter, *grouping, &total_bytes, error)) return false;
  CsvExtractSource source({path}, delimiter, grouping.get());
  std::string_view text;
  switch (source.Next(&text, error)) {
    case RequestSource::Status::kRequest:
      request->assign(text);
      return true;
    case RequestSource::Status::kEnd:
      *error = ExtractNames({path}).front() + " holds no spell to group";
      return false;
    case RequestSource::Status::kError:
      return false;
  }
  return false;
}

}  // namespace

std::string OneRequestOf(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  if (!document.HasParseError()) return text;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!IsBlank(line)) return line;
    start = end + 1;
  }
  return "";
}

CLI::App* ExplainCommand::Declare(CLI::App* tessel) {
  CLI::App* command = AddCommand(tessel, "explain");
  AddValueOption(command, "--data", &data_);
  command->add_flag("--json", json_);
  command->add_flag(std::string("--") + kAllowDamagedFlag, allow_damaged_);
  csv_.Declare(command, /*with_keep=*/false);
  command->add_option("files", files_);
  return command;
}

int ExplainCommand::Run(const WordProblem& problem, const HostOptions& host) {
  if (!problem.ok()) {
    std::cerr << "tessel explain: " << WordProblemText(problem) << "\n" << kUsage;
    return 2;
  }
  if (files_.size() != 1) {
    std::cerr << "tessel explain: give one request file, or - for standard input\n" << kUsage;
    return 2;
  }
  char delimiter = ',';
  if (!csv_.csv &&
      !(csv_.method + csv_.spell_key + csv_.episode_order + csv_.map_path + csv_.delimiter)
           .empty()) {
    std::cerr << "tessel explain: --method, --spell-key, --episode-order, --map and "
                 "--delimiter are for CSV extracts: add --csv\n";
    return 2;
  }
  if (csv_.csv && csv_.method.empty()) {
    std::cerr << "tessel explain: --csv needs --method\n" << kUsage;
    return 2;
  }
  if (csv_.csv && !ReadDelimiter(csv_.delimiter, &delimiter)) {
    std::cerr << "tessel explain: --delimiter takes , ; | or tab\n";
    return 2;
  }
  std::string error;
  std::string request;
  tabular::TabularOptions table_options;
  if (csv_.csv) {
    if (!csv_.ReadTableOptions(&table_options, &error)) {
      std::cerr << "tessel explain: " << error << "\n";
      return 1;
    }
  } else {
    std::string text;
    if (!ReadInput(files_.front(), &text, &error)) {
      std::cerr << "tessel explain: " << error << "\n";
      return 1;
    }
    request = OneRequestOf(text);
    if (request.empty()) {
      std::cerr << "tessel explain: " << files_.front() << " holds no request\n";
      return 1;
    }
  }

  PluginLibrary plugin;
  if (!OpenPreparedPluginForCommand(host.plugin_path, data_, allow_damaged_, &plugin)) return 1;
  if (csv_.csv && !FirstCsvRequest(plugin, files_.front(), table_options, delimiter, &request,
                               &error)) {
    std::cerr << "tessel explain: " << error << "\n";
    return 1;
  }

  std::string answer;
  std::string trace;
  if (!GroupTraced(plugin, request, &answer, &trace, &error)) {
    std::cerr << "tessel explain: " << error << "\n";
    return 1;
  }
  if (json_) {
    std::cout << answer << "\n" << trace << "\n";
    return 0;
  }
  // The rows are quoted from the folder the plug-in was prepared with.
  TableRows rows;
  rows.Read(data_.empty() ? DefaultDataFolder() : WithTrailingSeparator(data_), TableKey());
  std::string described;
  if (!DescribeTrace(trace, rows, &described, &error)) {
    std::cerr << "tessel explain: " << error << "\n";
    return 1;
  }
  std::cout << "Answer: " << answer << "\n\n" << described;
  return 0;
}

}  // namespace tessel::tools
