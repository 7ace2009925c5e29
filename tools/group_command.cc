#include "group_command.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <CLI/CLI.hpp>

#include "answer_writer.h"
#include "available_cores.h"
#include "csv_grouping.h"
#include "csv_options.h"
#include "line_source.h"
#include "output_guard.h"
#include "plugin_library.h"
#include "prepare_outcome.h"
#include "prepared_plugin.h"
#include "progress_meter.h"
#include "request_grouping.h"
#include "run_report.h"
#include "run_summary.h"
#include "summary_report.h"

namespace tessel::tools {

namespace {

constexpr const char* kGroupUsage =
    "usage: tessel group [--data DIR] [-o FILE] [--jobs N] [--quiet] [--summary FILE] "
    "[--allow-damaged-tables] [FILE...]\n"
    "  Groups JSON Lines requests from the files in order, or from standard input, and\n"
    "  writes one answer line per input line, in input order.\n"
    "  --data DIR       the reference tables (default: the sample tables that come with tessel)\n"
    "  -o, --output F   write the answers to F instead of standard output\n"
    "  -j, --jobs N     group in N worker processes (default: the number of cores);\n"
    "                   1 groups in this process; the answers are the same bytes either way\n"
    "  -q, --quiet      no progress line and no summary on stderr\n"
    "  --summary F      write the run's summary to F as JSON\n"
    "  --allow-damaged-tables  group even when the tables are damaged (warns instead)\n"
    "  --report F.html  write a page of the run's summary, with charts, to F.html\n"
    "\n"
    "       tessel group --csv --method M --out DIR [--spell-key COL] [--episode-order COL]\n"
    "                    [--keep COLS] [--map FILE] [--delimiter D] [options above] [FILE...]\n"
    "  Groups CSV extracts (a header row, then one row per episode) and writes the tables\n"
    "  episodes.csv, spells.csv, unbundled.csv, lists.csv, errors.csv and summary.json to DIR.\n"
    "  --method M          the grouping method (APC, NAC, EM, ACC, NCC, PCC, NRD)\n"
    "  --spell-key COL     rows with the same COL standing together form one spell (needed\n"
    "                      for methods of several episodes)\n"
    "  --episode-order COL a spell's episodes in the order of COL's number\n"
    "  --keep COLS         input columns (comma-separated) repeated in episodes.csv\n"
    "  --map FILE          local column names: one \"column,field\" a line\n"
    "  --delimiter D       , (the default), ; | or tab\n"
    "  -o F                also write the plug-in's answers, one line per spell, to F\n";

// The most workers a run starts; more would only compete for the same cores.
constexpr int kMaxJobs = 1024;

bool ReadJobs(const std::string& text, int* jobs) {
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxJobs) return false;
  *jobs = value;
  return true;
}

// The copy of the summary a CSV run leaves beside its tables.
constexpr const char* kSummaryCopyName = "summary.json";

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
}

// Every file a CSV run may write into `folder`, spells.csv included whatever the method, so
// that they can be checked before the method's layout is known.
std::vector<std::string> TablePaths(const std::string& folder) {
  std::vector<std::string> paths;
  for (const char* name : tabular::AnswerTables::kFileNames) paths.push_back(InFolder(folder, name));
  paths.push_back(InFolder(folder, kSummaryCopyName));
  return paths;
}

}  // namespace

CLI::App* GroupCommand::Declare(CLI::App* tessel) {
  CLI::App* command = AddCommand(tessel, "group");
  AddValueOption(command, "--data", &data_);
  AddValueOption(command, "-o,--output", &output_);
  AddValueOption(command, "-j,--jobs", &jobs_);
  AddValueOption(command, "--summary", &summary_path_);
  command->add_flag("-q,--quiet", quiet_);
  command->add_flag(std::string("--") + kAllowDamagedFlag, allow_damaged_);
  command->add_flag("-h,--help", help_);
  csv_.Declare(command, /*with_keep=*/true);
  AddValueOption(command, "--out", &out_folder_);
  AddValueOption(command, "--report", &report_path_);
  command->add_option("files", inputs_);
  return command;
}

int GroupCommand::Run(const WordProblem& problem, const HostOptions& host) {
  if (help_) {
    std::cout << kGroupUsage;
    return 0;
  }
  if (!problem.ok()) {
    std::cerr << "tessel group: " << WordProblemText(problem) << "\n" << kGroupUsage;
    return 2;
  }
  int jobs = AvailableCores();
  if (!jobs_.empty() && !ReadJobs(jobs_, &jobs)) {
    std::cerr << "tessel group: --jobs needs a whole number from 1 to " << kMaxJobs << "\n";
    return 2;
  }
  const bool count_summary =
      !quiet_ || !summary_path_.empty() || !report_path_.empty() || csv_.csv;

  // The options of CSV runs make sense only there, and some are needed there.
  char delimiter = ',';
  if (!csv_.csv) {
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, const std::string*>>{
             {"--method", &csv_.method}, {"--spell-key", &csv_.spell_key},
             {"--episode-order", &csv_.episode_order}, {"--keep", &csv_.keep},
             {"--map", &csv_.map_path}, {"--delimiter", &csv_.delimiter},
             {"--out", &out_folder_}}) {
      if (!value->empty()) {
        std::cerr << "tessel group: " << name << " is for CSV extracts: add --csv\n";
        return 2;
      }
    }
  } else {
    if (csv_.method.empty() || out_folder_.empty()) {
      std::cerr << "tessel group: --csv needs --method and --out\n" << kGroupUsage;
      return 2;
    }
    if (!ReadDelimiter(csv_.delimiter, &delimiter)) {
      std::cerr << "tessel group: --delimiter takes , ; | or tab\n";
      return 2;
    }
  }

  // Everything that can be refused is checked before the first line is grouped.
  std::string error;
  tabular::TabularOptions table_options;
  if (csv_.csv && !csv_.ReadTableOptions(&table_options, &error)) {
    std::cerr << "tessel group: " << error << "\n";
    return 1;
  }
  std::vector<std::string> inputs = inputs_;
  if (inputs.empty()) inputs.push_back("-");
  LineSource lines(inputs_);
  if (!csv_.csv && !lines.CheckInputs(&error)) {
    std::cerr << "tessel group: " << error << "\n";
    return 1;
  }
  // CSV runs write answer lines only when asked to.
  const std::string answers = output_.empty() ? (csv_.csv ? "" : "-") : output_;
  const std::vector<OutputFile> files = {{"the summary", "--summary", summary_path_},
                                         {"the report", "--report", report_path_}};
  std::vector<OutputFile> written = files;
  // -o, --summary or --report onto a table would write over it; the summary copy is left out,
  // since it holds the very text --summary writes.
  std::vector<OutputFile> distinct = files;
  if (csv_.csv) {
    for (const std::string& path : TablePaths(out_folder_)) {
      written.push_back({"the table", "--out", path});
    }
    for (const char* name : tabular::AnswerTables::kFileNames) {
      distinct.push_back({"the table", "--out", InFolder(out_folder_, name)});
    }
  }
  if (!OutputsAreNotInputs(inputs_, answers, written, &error) ||
      !OutputsAreDistinct(answers, distinct, &error)) {
    std::cerr << "tessel group: " << error << "\n";
    return 1;
  }
  PluginLibrary plugin;
  if (!OpenPreparedPluginForCommand(host.plugin_path, data_, allow_damaged_, &plugin)) return 1;
  std::unique_ptr<tabular::TabularGrouping> table_grouping;
  int64_t total_bytes = lines.total_bytes();
  if (csv_.csv) {
    std::vector<char> buffer(64 * 1024);
    std::size_t length = plugin.CallGrowing(buffer, [&](char* out, std::size_t capacity) {
      return plugin.GetSchema(out, capacity);
    });
    table_grouping = tabular::TabularGrouping::Create(std::string_view(buffer.data(), length),
                                                      table_options, delimiter,
                                                      ExtractNames(inputs), &error);
    if (!table_grouping) {
      std::cerr << "tessel group: " << error << "\n";
      return 2;
    }
    std::vector<std::vector<std::string>> headers;
    if (!CheckExtracts(inputs, delimiter, *table_grouping, &total_bytes, &error, &headers)) {
      std::cerr << "tessel group: " << error << "\n";
      return 1;
    }
    // With many workers this process, which reads for all of them, is the limit: it then only
    // finds each spell's rows and the workers parse them, which needs every header known
    // before they start (so not for a pipe). With fewer, it has time to spare for parsing,
    // which the workers, then the limit, do not: 200,000 admitted spells took 4% to 13% longer
    // scanned with 2 to 6 jobs, 6% less with 8 and 32% less with 15 (one job only would add a
    // pass).
    constexpr int kJobsThatScan = 8;
    if (jobs >= kJobsThatScan && total_bytes >= 0) {
      table_grouping->SetHeaders(std::move(headers));
      table_grouping->ScanOnly();
    }
  }
  AnswerWriter out;
  const bool answers_wanted = !csv_.csv || !output_.empty();
  if (answers_wanted && !out.Open(output_.empty() ? "-" : output_, &error)) {
    std::cerr << "tessel group: " << error << "\n";
    return 1;
  }
  // The report is opened now, so that a path that cannot be written stops the run before it
  // starts rather than after hours of grouping.
  AnswerWriter report;
  if (!report_path_.empty() && !report.Open(report_path_, &error)) {
    std::cerr << "tessel group: " << error << "\n";
    return 1;
  }
  std::FILE* summary_file = nullptr;
  if (!summary_path_.empty()) {
    summary_file = std::fopen(summary_path_.c_str(), "w");
    if (!summary_file) {
      std::cerr << "tessel group: cannot write " << summary_path_ << ": " << std::strerror(errno)
                << "\n";
      return 1;
    }
  }
  RunSummary summary;
  std::unique_ptr<CsvExtractSource> extracts;
  std::unique_ptr<TableShaper> shaper;
  std::unique_ptr<TableSink> tables;
  if (csv_.csv) {
    extracts = std::make_unique<CsvExtractSource>(inputs, delimiter, table_grouping.get());
    shaper = std::make_unique<TableShaper>(table_grouping.get(), answers_wanted);
    tables = std::make_unique<TableSink>(table_grouping.get(), answers_wanted ? &out : nullptr);
    if (!tables->Open(out_folder_, &error)) {
      std::cerr << "tessel group: " << error << "\n";
      return 1;
    }
  }
  // A closed output or a dead worker shows as a failed write (EPIPE), which is reported,
  // rather than as a signal that ends the command without a word.
  signal(SIGPIPE, SIG_IGN);

  auto start = std::chrono::steady_clock::now();
  ProgressMeter progress(!quiet_ && ProgressMeter::WantedOn(stderr), total_bytes);
  GroupingJobs grouping{jobs, {}};
  if (answers_wanted) grouping.close_in_workers.push_back(out.fd());
  if (summary_file) grouping.close_in_workers.push_back(fileno(summary_file));
  if (!report_path_.empty()) grouping.close_in_workers.push_back(report.fd());
  bool ok;
  if (csv_.csv) {
    for (int fd : tables->fds()) grouping.close_in_workers.push_back(fd);
    // The shaper counts each unit as it makes its rows, rows that were not grouped included.
    grouping.shaper = shaper.get();
    // With one job each unit is answered before the next is read: the shaper reads the unit
    // where the source holds it.
    if (jobs <= 1) {
      extracts->HoldUnitsInProcess();
      shaper->ReadHeldUnitsOf(extracts.get());
      shaper->WriteInto(tables.get());
    }
    ok = GroupRequests(plugin, grouping, extracts.get(), tables.get(), &progress, &summary,
                       &error);
  } else {
    ok = GroupRequests(plugin, grouping, &lines, &out, &progress,
                       count_summary ? &summary : nullptr, &error);
  }
  progress.Finish();
  std::string close_error;
  if (tables && !tables->Close(&close_error) && ok) {
    error = close_error;
    ok = false;
  }
  if (answers_wanted && !out.Close(&close_error) && ok) {
    error = close_error;
    ok = false;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::cerr << "tessel group: " << error << "\n";
    if (summary_file) std::fclose(summary_file);
    return 1;
  }
  if (!quiet_) std::cerr << SummaryText(summary, seconds, jobs);
  const std::string json = SummaryJson(summary, seconds, jobs);
  if (summary_file) {
    // The first failure's reason: a full disk shows at the write or only at the flush.
    int reason = 0;
    if (std::fwrite(json.data(), 1, json.size(), summary_file) != json.size() ||
        std::fflush(summary_file) != 0) {
      reason = errno;
    }
    if (std::fclose(summary_file) != 0 && reason == 0) reason = errno;
    if (reason != 0) {
      std::cerr << "tessel group: cannot write the summary to " << summary_path_ << ": "
                << std::strerror(reason) << "\n";
      return 1;
    }
  }
  if (!report_path_.empty()) {
    std::string names;
    for (const std::string& name : ExtractNames(inputs)) names += (names.empty() ? "" : ", ") + name;
    if (!report.Write(RunReportHtml(json, names), &error) || !report.Close(&error)) {
      std::cerr << "tessel group: " << error << "\n";
      return 1;
    }
  }
  if (csv_.csv) {
    std::string path = InFolder(out_folder_, kSummaryCopyName);
    AnswerWriter summary_copy;
    if (!summary_copy.Open(path, &error) || !summary_copy.Write(json, &error) ||
        !summary_copy.Close(&error)) {
      std::cerr << "tessel group: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace tessel::tools
