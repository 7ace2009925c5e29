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
#include "line_source.h"
#include "plugin_library.h"
#include "prepare_outcome.h"
#include "prepared_plugin.h"
#include "progress_meter.h"
#include "request_grouping.h"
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
    "  --allow-damaged-tables  group even when the tables are damaged (warns instead)\n";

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
  const bool count_summary = !quiet_ || !summary_path_.empty();

  // Everything that can be refused is checked before the first line is grouped.
  std::string error;
  LineSource source(inputs_);
  if (!source.CheckInputs(&error)) {
    std::cerr << "tessel group: " << error << "\n";
    return 1;
  }
  PluginLibrary plugin;
  if (!OpenPreparedPluginForCommand(host.plugin_path, data_, allow_damaged_, &plugin)) return 1;
  AnswerWriter out;
  if (!out.Open(output_, &error)) {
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
  // A closed output or a dead worker shows as a failed write (EPIPE), which is reported,
  // rather than as a signal that ends the command without a word.
  signal(SIGPIPE, SIG_IGN);

  auto start = std::chrono::steady_clock::now();
  RunSummary summary;
  ProgressMeter progress(!quiet_ && ProgressMeter::WantedOn(stderr), source.total_bytes());
  GroupingJobs grouping{jobs, {out.fd()}};
  if (summary_file) grouping.close_in_workers.push_back(fileno(summary_file));
  bool ok = GroupRequests(plugin, grouping, &source, &out, &progress,
                          count_summary ? &summary : nullptr, &error);
  progress.Finish();
  std::string close_error;
  if (!out.Close(&close_error) && ok) {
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
  if (summary_file) {
    std::string json = SummaryJson(summary, seconds, jobs);
    bool written = std::fwrite(json.data(), 1, json.size(), summary_file) == json.size();
    if (std::fclose(summary_file) != 0 || !written) {
      std::cerr << "tessel group: cannot write " << summary_path_ << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace tessel::tools
