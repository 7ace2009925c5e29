// How fast Tessel groups, measured three ways in one run, so that the figures can be read as
// ratios that hold on any machine:
//
//   floor/<METHOD>   parsing each request of a workload into a rapidjson document and writing
//                    it back out: the least any JSON-in, JSON-out service must spend on it;
//   group/<METHOD>   the same requests through CS_Process of the built plug-in (dlopen'd, as a
//                    host does), answers into a host buffer;
//   command/jobs:N   `tessel group --jobs N` over a whole workload file, start-up and table
//                    preparation included, as a user runs it, its answers written to a file;
//   summary_command/jobs:N  the same, with the run's summary counted and written too
//                    (`--summary FILE`), as a CSV run always does;
//   csv_command/jobs:N  the same spells as a CSV extract through `tessel group --csv`, tables
//                    written, for the same numbers of jobs; all write into one scratch folder,
//                    so that neither is spared the other's writing, each run into new files
//                    (what the run before wrote is removed first, untimed);
//   floor/EM-long, group/EM-long
//                    one emergency attendance whose investigation and treatment lists each
//                    hold --long_list codes (10,000 by default), valid codes of the sample
//                    tables in turn: the pair look-up must cost about what reading it costs;
//   memory/jobs:N    the largest process of `tessel group --jobs N` over one admitted spell
//                    of --long_spell episodes (100,000 by default, 33 MB on its line),
//                    less that of the same command over one ordinary spell, as a multiple of
//                    the line's size: what holding and grouping one long line costs.
//
// The floor and group pairs run twice: on the sample tables, and (named realsize/...) on the
// real-size set of make_tables with a workload drawn from its codes. Every allocation of the
// process is counted (malloc is wrapped below), so each pair also reports mallocs per spell.
//
// At the end it prints the grouping cost as a multiple of the floor for each method, the
// real-size cost against the sample's, the mallocs per spell, what preparing each table set
// took, and the speed-up of --jobs N over --jobs 1 with the processor time all its processes
// spent as a multiple of that of --jobs 1, and the machine's load average while they ran (other
// work on the machine slows every figure and adds to the processor time of many jobs). The
// workloads are the JSON Lines files of make_workload (bench/run.sh makes them):
// <workloads>/<METHOD>.jsonl for the sample tables, <workloads>/realsize/<METHOD>.jsonl for the
// real-size set.
//
//   grouping_bench [--workloads=DIR] [--build=DIR] [--requests=N] [--command_file=NAME]
//                  [--command_copies=N] [--long_list=N] [--long_spell=N] [benchmark flags]
//
// --command_copies gives the JSON Lines command runs their file N times over (one input each
// time), so that runs of many jobs last long enough to be timed well on a busy machine; the CSV
// runs are then left out, since a spell key that comes back in a later copy is an error there.
// --build names the folder of the plug-in, its tessel command and its sample/ and realsize/
// tables (the build the bench was made in by default), so that two builds of the plug-in can be
// run in turns by the same bench.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

extern char** environ;

// Every allocation of the process, the plug-in's included (its malloc and operator new calls
// bind to these definitions, as the program's own symbols come first), counted on the way to
// the C library's allocator. The benchmarks run on one thread.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
static uint64_t g_allocations = 0;
extern "C" void* malloc(size_t size) {
  ++g_allocations;
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  ++g_allocations;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
  ++g_allocations;
  return __libc_realloc(block, size);
}

namespace tessel::bench {
namespace {

using ProcessFn = int32_t (*)(int32_t, const char*, char*, size_t);
using PrepareFn = bool (*)(const char*);

const char* const kMethods[] = {"APC", "NAC", "EM", "ACC", "PCC", "NCC", "NRD"};

// A table set and the workloads drawn from it.
struct TableSet {
  std::string name;        // "" for the sample, which keeps the plain benchmark names
  std::string folder;      // the enciphered tables
  std::string workloads;   // below Settings::workloads
};

struct Settings {
  std::string build = TESSEL_BENCH_BUILD_DIR;
  std::string workloads = std::string(TESSEL_BENCH_BUILD_DIR) + "/bench-data";
  std::size_t requests = 20000;  // per method, held in memory for the in-process benchmarks
  std::string command_file = "APC.jsonl";
  std::size_t command_copies = 1;  // times the command runs read their file over
  std::size_t long_list = 10000;  // codes in each list of the long emergency attendance
  std::size_t long_spell = 100000;  // episodes of the long admitted spell
};

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

// A folder of its own for what the commands write, on the temporary file system, removed when
// the run ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessel-bench-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The first `limit` lines of a file.
std::vector<std::string> ReadLines(const std::string& path, std::size_t limit) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (lines.size() < limit && std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::size_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t count = 0;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    count += static_cast<std::size_t>(std::count(chunk, chunk + in.gcount(), '\n'));
  }
  return count;
}

// What preparing a table set cost: wall time, and the heap its tables hold.
struct Preparation {
  double seconds = 0;
  double megabytes = 0;
};

double HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

class Plugin {
 public:
  bool Load(const std::string& build) {
    handle_ = dlopen((build + "/libtessel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      std::fprintf(stderr, "grouping_bench: %s\n", dlerror());
      return false;
    }
    prepare_ = reinterpret_cast<PrepareFn>(dlsym(handle_, "CS_Prepare"));
    process_ = reinterpret_cast<ProcessFn>(dlsym(handle_, "CS_Process"));
    return prepare_ && process_;
  }

  // Prepares the plug-in with `folder` unless it already is; the benchmarks of one table set
  // run together, so this happens once a set.
  void UseTables(const std::string& folder) {
    if (folder == folder_) return;
    // Preparing frees the tables held before, so they count back in.
    const double heap_before = HeapInUse() - tables_bytes_;
    auto start = std::chrono::steady_clock::now();
    if (!prepare_(folder.c_str())) {
      std::fprintf(stderr, "grouping_bench: warning: not every method prepared with %s\n",
                   folder.c_str());
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    folder_ = folder;
    Preparation& preparation = preparations_[folder];
    preparation.seconds = took.count();
    tables_bytes_ = HeapInUse() - heap_before;
    preparation.megabytes = tables_bytes_ / (1024.0 * 1024.0);
  }
  const std::map<std::string, Preparation>& preparations() const { return preparations_; }

  // One request through the plug-in, growing the buffer when the answer did not fit.
  std::size_t Group(const std::string& request, std::vector<char>* buffer) const {
    for (;;) {
      int32_t count = process_(0, request.c_str(), buffer->data(), buffer->size());
      if (count <= 0) return 0;
      if (static_cast<std::size_t>(count) < buffer->size()) return count - 1;
      buffer->resize(count + 2);
    }
  }

 private:
  void* handle_ = nullptr;
  PrepareFn prepare_ = nullptr;
  ProcessFn process_ = nullptr;
  std::string folder_;
  double tables_bytes_ = 0;
  std::map<std::string, Preparation> preparations_;
};

Plugin& ThePlugin() {
  static Plugin plugin;
  return plugin;
}

// The requests of one method on one table set; they live for the whole run.
struct Workload {
  std::string tables;  // the folder the plug-in is prepared with for them
  std::vector<std::string> requests;
};

void CountAllocations(benchmark::State& state, uint64_t before) {
  state.counters["mallocs"] = benchmark::Counter(static_cast<double>(g_allocations - before),
                                                 benchmark::Counter::kAvgIterations);
}

void BM_Floor(benchmark::State& state, const Workload* workload) {
  const std::vector<std::string>* requests = &workload->requests;
  rapidjson::StringBuffer out;
  std::size_t at = 0;
  int64_t bytes = 0;
  const uint64_t allocations = g_allocations;
  for (auto _ : state) {
    const std::string& request = (*requests)[at];
    rapidjson::Document document;
    document.Parse(request.c_str(), request.size());
    out.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    document.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
    bytes += static_cast<int64_t>(request.size());
    if (++at == requests->size()) at = 0;
  }
  CountAllocations(state, allocations);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}

void BM_Group(benchmark::State& state, const Workload* workload) {
  Plugin& plugin = ThePlugin();
  plugin.UseTables(workload->tables);
  const std::vector<std::string>* requests = &workload->requests;
  std::vector<char> buffer(64 * 1024);
  std::size_t at = 0;
  int64_t bytes = 0;
  const uint64_t allocations = g_allocations;
  for (auto _ : state) {
    const std::string& request = (*requests)[at];
    benchmark::DoNotOptimize(plugin.Group(request, &buffer));
    bytes += static_cast<int64_t>(request.size());
    if (++at == requests->size()) at = 0;
  }
  CountAllocations(state, allocations);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}

// The machine's load average over the last minute, as the kernel counts it.
double LoadAverage() {
  double load = 0;
  std::ifstream in("/proc/loadavg");
  in >> load;
  return load;
}

// The whole command over a whole file, as a user runs it; real time, since the work happens in
// child processes. `extra` holds the words that say where the answers go (a file, tables). What
// the run before wrote (`written`: the answer file or the tables' folder) is removed first,
// untimed: writing over a file of hundreds of megabytes makes the file system free its blocks
// when it is opened, a cost of the same size at any number of jobs that would hide how the
// grouping scales.
void BM_Command(benchmark::State& state, std::vector<std::string> files, std::size_t lines,
                std::vector<std::string> extra, std::string written) {
  const Settings& settings = TheSettings();
  std::string tool = settings.build + "/tessel";
  std::string jobs = std::to_string(state.range(0));
  std::string data = settings.build + "/sample/";
  std::vector<std::string> words = {tool, "group", "--data", data, "--quiet", "--jobs", jobs};
  words.insert(words.end(), extra.begin(), extra.end());
  words.insert(words.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  double processor_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove_all(written, ignored);
    state.ResumeTiming();
    pid_t pid = -1;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot run tessel");
      break;
    }
    int status = 0;
    // The command's usage includes that of its workers, which it waits for before it ends.
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("tessel group failed");
      break;
    }
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    processor_seconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines));
  state.counters["processor_s"] =
      benchmark::Counter(processor_seconds, benchmark::Counter::kAvgIterations);
  state.counters["load"] = LoadAverage();
}

// The codes of one validation list of the plain sample tables, in file order, so that the
// long attendance passes validation and reaches the pair look-up.
std::vector<std::string> ValidCodes(const std::string& build, const std::string& list) {
  std::vector<std::string> codes;
  std::ifstream in(build + "/sample-plain/ValidationLists.csv");
  const std::string prefix = list + ",";
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) codes.push_back(line.substr(prefix.size()));
  }
  return codes;
}

// A JSON array of `count` codes taken from `codes` in turn, so every code recurs many times,
// as in the attendances that once stalled a run.
std::string CodeArray(const std::vector<std::string>& codes, std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ",";
    out += "\"" + codes[i % codes.size()] + "\"";
  }
  return out + "]";
}

// One emergency attendance with long investigation and treatment lists of valid codes; empty
// when the sample tables cannot be read.
std::string LongAttendance(const std::string& build, std::size_t count) {
  std::vector<std::string> investigations = ValidCodes(build, "Invest");
  std::vector<std::string> treatments = ValidCodes(build, "Treat");
  if (investigations.empty() || treatments.empty()) return {};
  return R"({"Group":"EM","Spell":{"Id":"L1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"60",)"
         R"("Invest":)" + CodeArray(investigations, count) + R"(,"Treat":)" +
         CodeArray(treatments, count) + "}]}}";
}

// The members of each episode of a spell request but its "Id", as JSON text that follows a
// first member: ,"PROCODET":"R81X",... Empty when the request has another shape.
std::vector<std::string> EpisodeBodies(const std::string& request) {
  std::vector<std::string> bodies;
  rapidjson::Document document;
  document.Parse(request.c_str(), request.size());
  if (!document.IsObject() || !document.HasMember("Spell")) return bodies;
  const rapidjson::Value& spell = document["Spell"];
  if (!spell.IsObject() || !spell.HasMember("Episodes") || !spell["Episodes"].IsArray()) {
    return bodies;
  }
  for (const rapidjson::Value& episode : spell["Episodes"].GetArray()) {
    if (!episode.IsObject()) continue;
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    for (const auto& member : episode.GetObject()) {
      if (std::strcmp(member.name.GetString(), "Id") == 0) continue;
      writer.Key(member.name.GetString(), member.name.GetStringLength());
      member.value.Accept(writer);
    }
    writer.EndObject();
    // {"PROCODET":...} becomes ,"PROCODET":... to follow the Id member.
    std::string object = text.GetString();
    if (object.size() <= 2) continue;
    std::string body = "," + object.substr(1, object.size() - 2);
    bodies.push_back(std::move(body));
  }
  return bodies;
}

// One admitted spell of `episodes` episodes, each a copy of one of the workload's own, with Ids
// 1, 2, ...; empty when the workload has none to copy.
std::string LongSpell(const std::vector<std::string>& apc_requests, std::size_t episodes) {
  std::vector<std::string> bodies;
  for (const std::string& request : apc_requests) {
    for (std::string& body : EpisodeBodies(request)) bodies.push_back(std::move(body));
    if (bodies.size() >= 64) break;
  }
  if (bodies.empty()) return {};
  std::string text = R"({"Group":"APC","Spell":{"Id":"LONG","Episodes":[)";
  for (std::size_t e = 0; e < episodes; ++e) {
    if (e) text += ",";
    text += R"({"Id":")" + std::to_string(e + 1) + "\"" + bodies[e % bodies.size()] + "}";
  }
  return text + "]}}";
}

// Runs `argv` and prints the peak resident size in bytes of its largest process (itself and
// any child it waited for). A process's peak counts what it held before it exec'd, so the
// benchmark, which holds its workloads, runs this as a fresh copy of itself that starts the
// command: the copy is small when it forks.
int PrintPeakOf(char** argv) {
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("%lld\n", static_cast<long long>(usage.ru_maxrss) * 1024);  // kilobytes on Linux
  return 0;
}

// The peak resident size in bytes of the largest process of `tessel group --jobs N FILE`;
// -1 when it could not be run.
int64_t PeakOfCommand(const std::string& file, int jobs) {
  const Settings& settings = TheSettings();
  std::vector<std::string> words = {"/proc/self/exe", "--peak-of", settings.build + "/tessel",
                                    "group", "--data", settings.build + "/sample/", "--quiet",
                                    "--jobs", std::to_string(jobs), "-o", "/dev/null", file};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char chunk[64];
  for (ssize_t n; spawned == 0 && (n = read(out[0], chunk, sizeof(chunk))) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1;
  return std::strtoll(text.c_str(), nullptr, 10);
}

// Peak memory of one long line, less the command's own, as a multiple of the line's size.
void BM_Memory(benchmark::State& state, std::string long_file, std::string short_file,
               std::size_t line_bytes) {
  const int jobs = static_cast<int>(state.range(0));
  int64_t peak = 0, base = 0;
  for (auto _ : state) {
    peak = PeakOfCommand(long_file, jobs);
    base = PeakOfCommand(short_file, jobs);
    if (peak < 0 || base < 0) {
      state.SkipWithError("tessel group failed");
      return;
    }
  }
  state.counters["line_MB"] = static_cast<double>(line_bytes) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["x_line"] =
      static_cast<double>(std::max<int64_t>(0, peak - base)) / static_cast<double>(line_bytes);
}

int AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return 1;
}

// Prints the usual table and keeps each benchmark's rate (the median when repeated) for the
// ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // With repetitions only the median stands for a benchmark: the spread's aggregates carry
      // the same counters and would otherwise be taken for it.
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      auto per_line = run.counters.find("x_line");
      if (per_line != run.counters.end()) {
        memory_[run.run_name.function_name + "/" + run.run_name.args] = per_line->second.value;
        continue;
      }
      auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      // "command/jobs:4" rather than the full name with its iteration and timing suffixes.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (median || !medians_.count(name)) {
        rates_[name] = rate->second.value;
        auto processor = run.counters.find("processor_s");
        if (processor != run.counters.end()) processor_[name] = processor->second.value;
        auto load = run.counters.find("load");
        if (load != run.counters.end()) loads_.push_back(load->second.value);
        auto mallocs = run.counters.find("mallocs");
        if (mallocs != run.counters.end()) mallocs_[name] = mallocs->second.value;
      }
      if (median) medians_[name] = true;
    }
  }

  void PrintRatios() const {
    std::printf("\nGrouping cost against the floor (same requests, same run); sample tables, then\n"
                "the real-size set with a workload drawn from its codes:\n");
    std::printf("  %-6s %12s %12s %8s %8s | %12s %8s %8s | %10s\n", "method", "floor/s",
                "group/s", "x floor", "mallocs", "real group/s", "x floor", "mallocs",
                "real/sample");
    for (const char* method : kMethods) {
      double floor = Rate(std::string("floor/") + method);
      double group = Rate(std::string("group/") + method);
      if (floor <= 0 || group <= 0) continue;
      std::printf("  %-6s %12.0f %12.0f %8.2f %8.1f", method, floor, group, floor / group,
                  Mallocs(std::string("group/") + method));
      double real_floor = Rate(std::string("realsize/floor/") + method);
      double real_group = Rate(std::string("realsize/group/") + method);
      if (real_floor > 0 && real_group > 0) {
        // Per-request cost on the real-size set against the sample's.
        std::printf(" | %12.0f %8.2f %8.1f | %10.2f", real_group, real_floor / real_group,
                    Mallocs(std::string("realsize/group/") + method), group / real_group);
      }
      std::printf("\n");
    }
    double long_floor = Rate("floor/EM-long");
    double long_group = Rate("group/EM-long");
    if (long_floor > 0 && long_group > 0) {
      std::printf("  %-6s %12.0f %12.0f %8.2f %8.1f   (one attendance of long lists)\n",
                  "EM-long", long_floor, long_group, long_floor / long_group,
                  Mallocs("group/EM-long"));
    }
    std::printf("  (mallocs: allocations per spell; the floor makes %.1f on APC)\n",
                Mallocs("floor/APC"));
    for (const auto& [folder, preparation] : ThePlugin().preparations()) {
      std::printf("Preparing %s: %.3f s, %.1f MB of heap held\n", folder.c_str(),
                  preparation.seconds, preparation.megabytes);
    }
    std::map<int, double> by_jobs;
    const std::string prefix = "command/jobs:";
    for (const auto& [name, rate] : rates_) {
      if (name.rfind(prefix, 0) == 0) by_jobs[std::atoi(name.c_str() + prefix.size())] = rate;
    }
    double one = by_jobs.count(1) ? by_jobs[1] : 0;
    double one_processor = Processor(prefix + "1");
    bool header = false;
    for (const auto& [jobs, rate] : by_jobs) {
      if (!header) {
        std::printf("\ntessel group --jobs N over %s, %zu time(s) over (whole command, start-up "
                    "included):\n",
                    TheSettings().command_file.c_str(), TheSettings().command_copies);
        std::printf("  %-6s %14s %18s %22s\n", "jobs", "spells/s", "speed-up on 1 job",
                    "processor time x 1 job");
        header = true;
      }
      double processor = Processor(prefix + std::to_string(jobs));
      std::printf("  %-6d %14.0f %18.2f %22.2f\n", jobs, rate, one > 0 ? rate / one : 0.0,
                  one_processor > 0 ? processor / one_processor : 0.0);
    }
    if (!loads_.empty()) {
      auto [low, high] = std::minmax_element(loads_.begin(), loads_.end());
      std::printf("  the machine's load average meanwhile: %.1f to %.1f on %d cores\n", *low,
                  *high, AvailableCores());
    }
    // CSV extracts in and tables out, against JSON Lines in and answers out, same spells.
    const std::string csv_prefix = "csv_command/jobs:";
    bool csv_header = false;
    const std::string counted_prefix = "summary_command/jobs:";
    std::map<int, double> csv_by_jobs;
    std::map<int, double> counted_by_jobs;
    for (const auto& [name, rate] : rates_) {
      if (name.rfind(csv_prefix, 0) == 0) {
        csv_by_jobs[std::atoi(name.c_str() + csv_prefix.size())] = rate;
      }
      if (name.rfind(counted_prefix, 0) == 0) {
        counted_by_jobs[std::atoi(name.c_str() + counted_prefix.size())] = rate;
      }
    }
    for (const auto& [jobs, rate] : csv_by_jobs) {
      if (!by_jobs.count(jobs)) continue;
      if (!csv_header) {
        std::printf("\ntessel group --csv (extract in, tables and summary out) against JSON "
                    "Lines, same spells, without and with\n--summary (a CSV run always counts "
                    "and writes one):\n  %-6s %13s %13s %12s %13s %12s\n",
                    "jobs", "CSV spells/s", "JSONL", "CSV x JSONL", "JSONL+summary",
                    "CSV x that");
        csv_header = true;
      }
      const double counted = counted_by_jobs.count(jobs) ? counted_by_jobs[jobs] : 0;
      std::printf("  %-6d %13.0f %13.0f %12.2f %13.0f %12.2f\n", jobs, rate, by_jobs[jobs],
                  rate / by_jobs[jobs], counted, counted > 0 ? rate / counted : 0.0);
    }
    if (!memory_.empty()) {
      std::printf("\nMemory for one admitted spell of %zu episodes, over the command's own, as a "
                  "multiple of its line:\n",
                  TheSettings().long_spell);
      for (const auto& [name, multiple] : memory_) {
        std::printf("  %-14s %6.1f x the line\n", name.c_str(), multiple);
      }
    }
    // The host's own cost: the whole command in one process against the plug-in alone.
    std::string file = TheSettings().command_file;
    std::string method = file.substr(0, file.find('.'));
    double alone = Rate("group/" + method);
    if (one > 0 && alone > 0) {
      std::printf("\ntessel group --jobs 1 runs at %.2f of the speed of CS_Process alone on %s\n"
                  "(start-up, preparation, reading and writing included)\n",
                  one / alone, method.c_str());
    }
  }

 private:
  double Rate(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second;
  }
  double Processor(const std::string& name) const {
    auto it = processor_.find(name);
    return it == processor_.end() ? 0 : it->second;
  }
  double Mallocs(const std::string& name) const {
    auto it = mallocs_.find(name);
    return it == mallocs_.end() ? 0 : it->second;
  }

  std::map<std::string, double> rates_;
  std::map<std::string, double> processor_;  // processor seconds of a whole command
  std::vector<double> loads_;
  std::map<std::string, double> mallocs_;
  std::map<std::string, bool> medians_;
  std::map<std::string, double> memory_;  // memory/jobs:N -> peak over the line's size
};

int Main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--peak-of") == 0) return PrintPeakOf(argv + 2);
  benchmark::Initialize(&argc, argv);
  Settings& settings = TheSettings();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto take = [&arg](const char* prefix, std::string* value) {
      std::size_t n = std::strlen(prefix);
      if (arg.compare(0, n, prefix) != 0) return false;
      *value = arg.substr(n);
      return true;
    };
    std::string value;
    if (take("--workloads=", &settings.workloads)) continue;
    if (take("--build=", &settings.build)) continue;
    if (take("--command_file=", &settings.command_file)) continue;
    if (take("--command_copies=", &value)) {
      settings.command_copies = std::max<std::size_t>(1, std::strtoull(value.c_str(), nullptr, 10));
      continue;
    }
    if (take("--long_spell=", &value)) {
      settings.long_spell = std::strtoull(value.c_str(), nullptr, 10);
      continue;
    }
    if (take("--long_list=", &value)) {
      settings.long_list = std::strtoull(value.c_str(), nullptr, 10);
      continue;
    }
    if (take("--requests=", &value)) {
      settings.requests = std::strtoull(value.c_str(), nullptr, 10);
      continue;
    }
    std::fprintf(stderr, "grouping_bench: unknown argument %s\n", arg.c_str());
    return 2;
  }
  if (!ThePlugin().Load(settings.build)) return 1;

  // The requests stay alive for the whole run: the benchmarks hold pointers to them.
  static std::map<std::string, Workload> workloads;
  const TableSet table_sets[] = {{"", settings.build + "/sample/", ""},
                                 {"realsize/", settings.build + "/realsize/", "/realsize"}};
  for (const TableSet& tables : table_sets) {
    for (const char* method : kMethods) {
      std::string path = settings.workloads + tables.workloads + "/" + method + ".jsonl";
      std::vector<std::string> lines = ReadLines(path, settings.requests);
      if (lines.empty()) {
        std::fprintf(stderr, "grouping_bench: no workload %s (bench/run.sh makes it)\n",
                     path.c_str());
        continue;
      }
      Workload& workload = workloads[path];
      workload.tables = tables.folder;
      workload.requests = std::move(lines);
      // Floor and grouping of one method run back to back, so that they see the same machine.
      benchmark::RegisterBenchmark((tables.name + "floor/" + method).c_str(), BM_Floor,
                                   &workload);
      benchmark::RegisterBenchmark((tables.name + "group/" + method).c_str(), BM_Group,
                                   &workload);
    }
  }
  std::string attendance = LongAttendance(settings.build, settings.long_list);
  if (!attendance.empty()) {
    Workload& held = workloads["EM-long"];
    held.tables = settings.build + "/sample/";
    held.requests = {attendance};
    benchmark::RegisterBenchmark("floor/EM-long", BM_Floor, &held);
    benchmark::RegisterBenchmark("group/EM-long", BM_Group, &held);
  }
  auto apc = workloads.find(settings.workloads + "/APC.jsonl");
  if (apc != workloads.end()) {
    const std::vector<std::string>& apc_requests = apc->second.requests;
    std::string spell = LongSpell(apc_requests, settings.long_spell);
    std::string long_file = settings.workloads + "/APC-long-spell.jsonl";
    std::string short_file = settings.workloads + "/APC-one-spell.jsonl";
    std::ofstream(long_file, std::ios::binary | std::ios::trunc) << spell << "\n";
    std::ofstream(short_file, std::ios::binary | std::ios::trunc) << apc_requests[0] << "\n";
    if (!spell.empty()) {
      auto* memory = benchmark::RegisterBenchmark("memory", BM_Memory, long_file, short_file,
                                                  spell.size());
      memory->ArgName("jobs")->Arg(1)->Arg(2)->Iterations(1)->UseRealTime();
    }
  }
  std::string command_path = settings.workloads + "/" + settings.command_file;
  std::size_t command_lines = CountLines(command_path);
  static ScratchFolder scratch;
  if (command_lines > 0 && scratch.path().empty()) {
    std::fprintf(stderr, "grouping_bench: no scratch folder for the command runs\n");
  } else if (command_lines > 0) {
    const std::string answers = scratch.path() + "/answers.jsonl";
    const std::vector<std::string> copies(settings.command_copies, command_path);
    const std::size_t copied_lines = command_lines * settings.command_copies;
    auto* command = benchmark::RegisterBenchmark("command", BM_Command, copies, copied_lines,
                                                 std::vector<std::string>{"-o", answers}, answers);
    command->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    int cores = AvailableCores();
    for (int jobs = 1; jobs < cores; jobs *= 2) command->Arg(jobs);
    command->Arg(cores);
    // The same with the run's summary counted and written, as a CSV run always does.
    auto* counted = benchmark::RegisterBenchmark(
        "summary_command", BM_Command, copies, copied_lines,
        std::vector<std::string>{"-o", answers, "--summary", scratch.path() + "/summary.json"},
        answers);
    counted->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    for (int jobs = 1; jobs < cores; jobs *= 2) counted->Arg(jobs);
    counted->Arg(cores);
    // The same spells as a CSV extract (make_workload --csv), when there is one.
    std::string method = settings.command_file.substr(0, settings.command_file.find('.'));
    std::string csv_path = settings.workloads + "/" + method + ".csv";
    std::vector<std::string> keys = {"--spell-key", "SPELL", "--episode-order", "EPISODE"};
    if (method == "APC") keys = {"--spell-key", "PROVSPNO", "--episode-order", "EPIORDER"};
    if (settings.command_copies == 1 && std::ifstream(csv_path).good()) {
      const std::string tables = scratch.path() + "/tables-" + method;
      std::vector<std::string> words = {"--csv", "--method", method, "--out", tables};
      words.insert(words.end(), keys.begin(), keys.end());
      auto* csv = benchmark::RegisterBenchmark("csv_command", BM_Command,
                                               std::vector<std::string>{csv_path}, command_lines,
                                               words, tables);
      csv->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
      for (int jobs = 1; jobs < cores; jobs *= 2) csv->Arg(jobs);
      csv->Arg(cores);
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) { return tessel::bench::Main(argc, argv); }
