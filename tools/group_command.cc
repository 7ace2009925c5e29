#include "group_command.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "answer_writer.h"
#include "command_line.h"
#include "line_source.h"
#include "plugin_library.h"
#include "prepare_outcome.h"
#include "progress_meter.h"
#include "run_summary.h"
#include "worker_pool.h"

namespace tessel::tools {

namespace {

constexpr const char* kGroupUsage =
    "usage: tessel group [--data DIR] [-o FILE] [--jobs N] [--quiet] [--summary FILE] "
    "[--allow-damaged-tables] [FILE...]\n"
    "  Groups JSON Lines requests from the files in order, or from standard input, and\n"
    "  writes one answer line per input line, in input order.\n"
    "  --data DIR       the reference tables (default: the sample tables beside tessel)\n"
    "  -o, --output F   write the answers to F instead of standard output\n"
    "  -j, --jobs N     group in N worker processes (default: the number of cores);\n"
    "                   1 groups in this process; the answers are the same bytes either way\n"
    "  -q, --quiet      no progress line and no summary on stderr\n"
    "  --summary F      write the run's summary to F as JSON\n"
    "  --allow-damaged-tables  group even when the tables are damaged (warns instead)\n";

// The most workers a run starts; more would only compete for the same cores.
constexpr int kMaxJobs = 1024;

const char* const kTableFiles[] = {
    "ValidationLists.csv.enc", "Lists.csv.enc",    "RuleDefs.csv.enc",
    "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc",
};

bool IsReadableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string MissingTableFiles(const std::string& folder) {
  std::string missing;
  for (const char* name : kTableFiles) {
    if (IsReadableFile(folder + name)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  return missing;
}

// The cores this process may run on (a taskset or a container may allow fewer than exist).
int AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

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

// Groups every line in this process. False with *error set on a read or write failure.
bool GroupInProcess(const PluginLibrary& plugin, LineSource* source, AnswerWriter* out,
                    ProgressMeter* progress, RunSummary* summary, std::string* error) {
  std::vector<char> buffer(64 * 1024);
  std::string request;  // the line with the NUL the plug-in needs
  std::string_view line;
  uint64_t records = 0;
  for (;;) {
    LineSource::Status status = source->Next(&line);
    if (status == LineSource::Status::kEnd) return true;
    if (status == LineSource::Status::kError) {
      *error = source->error();
      return false;
    }
    request.assign(line);
    std::size_t length = plugin.CallGrowing(buffer, [&](char* data, std::size_t capacity) {
      return plugin.Process(0, request.c_str(), data, capacity);
    });
    std::string_view answer(buffer.data(), length);
    if (!out->WriteLine(answer)) {
      *error = out->error();
      return false;
    }
    if (summary) summary->Add(request, answer);
    progress->Update(++records, source->bytes_consumed());
  }
}

}  // namespace

bool OpenPreparedPlugin(const std::string& plugin_path, const std::string& data_folder,
                        bool allow_damaged, PluginLibrary* plugin) {
  if (!plugin->Open(plugin_path)) {
    std::cerr << "tessel: " << plugin->error() << "\n";
    return false;
  }
  std::string missing = MissingTableFiles(data_folder);
  if (!missing.empty()) {
    std::cerr << "tessel: the data folder " << data_folder << " lacks " << missing << "\n";
    return false;
  }
  const bool prepared = plugin->Prepare(data_folder.c_str());
  PrepareOutcome outcome;
  bool reported = false;
  if (plugin->PrepareReport) {
    std::vector<char> buffer(4096);
    std::size_t length = plugin->CallGrowing(buffer, [&](char* data, std::size_t capacity) {
      return plugin->PrepareReport(data, capacity);
    });
    reported = ReadPrepareOutcome(std::string_view(buffer.data(), length), &outcome);
  }
  return AcceptPreparation(prepared, reported ? &outcome : nullptr, data_folder, allow_damaged,
                           std::cerr);
}

int RunGroup(const std::vector<std::string>& given, const std::string& plugin_path) {
  // "-j8" is how people write it for make and parallel; the option reader wants "-j 8".
  std::vector<std::string> args;
  for (const std::string& arg : given) {
    if (arg.size() > 2 && arg.rfind("-j", 0) == 0 && arg[2] >= '0' && arg[2] <= '9') {
      args.push_back("-j");
      args.push_back(arg.substr(2));
    } else {
      args.push_back(arg);
    }
  }
  CommandLine line =
      ParseCommandLine(args, {"data", "output", "jobs", "summary"},
                       {"quiet", "help", kAllowDamagedFlag},
                       {{'o', "output"}, {'j', "jobs"}, {'q', "quiet"}, {'h', "help"}});
  if (line.Has("help")) {
    std::cout << kGroupUsage;
    return 0;
  }
  if (!line.error.empty()) {
    std::cerr << "tessel group: " << line.error << "\n" << kGroupUsage;
    return 2;
  }
  int jobs = AvailableCores();
  if (line.values.count("jobs") && !ReadJobs(line.values["jobs"], &jobs)) {
    std::cerr << "tessel group: --jobs needs a whole number from 1 to " << kMaxJobs << "\n";
    return 2;
  }
  const bool quiet = line.Has("quiet");
  const std::string summary_path = line.Value("summary", "");
  const bool count_summary = !quiet || !summary_path.empty();

  // Everything that can be refused is checked before the first line is grouped.
  LineSource source(line.positional);
  if (!source.CheckInputs()) {
    std::cerr << "tessel group: " << source.error() << "\n";
    return 1;
  }
  std::string data = WithTrailingSeparator(line.Value("data", ExecutableFolder() + "sample"));
  PluginLibrary plugin;
  if (!OpenPreparedPlugin(plugin_path, data, line.Has(kAllowDamagedFlag), &plugin)) return 1;
  AnswerWriter out;
  if (!out.Open(line.Value("output", "-"))) {
    std::cerr << "tessel group: " << out.error() << "\n";
    return 1;
  }
  std::FILE* summary_file = nullptr;
  if (!summary_path.empty()) {
    summary_file = std::fopen(summary_path.c_str(), "w");
    if (!summary_file) {
      std::cerr << "tessel group: cannot write " << summary_path << ": " << std::strerror(errno)
                << "\n";
      return 1;
    }
  }
  // A closed output or a dead worker shows as a failed write (EPIPE), which is reported,
  // rather than as a signal that ends the command without a word.
  signal(SIGPIPE, SIG_IGN);

  auto start = std::chrono::steady_clock::now();
  RunSummary summary;
  ProgressMeter progress(!quiet && ProgressMeter::WantedOn(stderr), source.total_bytes());
  std::string error;
  bool ok;
  if (jobs == 1) {
    ok = GroupInProcess(plugin, &source, &out, &progress,
                        count_summary ? &summary : nullptr, &error);
  } else {
    WorkerPool pool(plugin, jobs, count_summary);
    std::vector<int> close_in_workers = {out.fd()};
    if (summary_file) close_in_workers.push_back(fileno(summary_file));
    ok = pool.Start(close_in_workers, &error) &&
         pool.Run(&source, &out, &progress, count_summary ? &summary : nullptr, &error);
  }
  progress.Finish();
  if (!out.Close() && ok) {
    error = out.error();
    ok = false;
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::cerr << "tessel group: " << error << "\n";
    if (summary_file) std::fclose(summary_file);
    return 1;
  }
  if (!quiet) std::cerr << summary.Text(seconds, jobs);
  if (summary_file) {
    std::string json = summary.Json(seconds, jobs);
    bool written = std::fwrite(json.data(), 1, json.size(), summary_file) == json.size();
    if (std::fclose(summary_file) != 0 || !written) {
      std::cerr << "tessel group: cannot write " << summary_path << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace tessel::tools
