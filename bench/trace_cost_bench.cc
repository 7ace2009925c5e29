// What the decision trace costs, measured in one run as ratios:
//
//   - CS_Process with the trace hooks in (and off, since nobody asks for a trace) against
//     CS_Process of the same sources built alike with the hooks compiled out
//     (bench/libtessel_hooked.so and bench/libtessel_untraced.so): the price of being able to
//     trace, paid by every request;
//   - both against the floor (a bare rapidjson parse and write of the same requests);
//   - CS_ProcessTraced against CS_Process: the price of a trace when one is asked for;
//   - the memory the store spends on knowing where each rule clause, trigger entry,
//     combination and code came from (file and row), on the sample tables.
//
// The two plug-ins are timed in alternating rounds over the same requests, and the ratio of
// each round is kept, so that a machine whose speed drifts (other work on it) moves both
// sides alike; the median ratio is printed.
//
//   trace_cost_bench [--workloads=DIR] [--requests=N] [--rounds=R]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "refdata/reference_data.h"

namespace tessel::bench {
namespace {

using ProcessFn = int32_t (*)(int32_t, const char*, char*, size_t);
using ProcessTracedFn = int32_t (*)(int32_t, const char*, char*, size_t, char*, size_t);
using PrepareFn = bool (*)(const char*);

const char* const kMethods[] = {"APC", "NAC", "EM", "ACC", "PCC", "NCC", "NRD"};

struct Plugin {
  ProcessFn process = nullptr;
  ProcessTracedFn traced = nullptr;

  bool Load(const std::string& path, const std::string& tables) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "trace_cost_bench: %s\n", dlerror());
      return false;
    }
    auto prepare = reinterpret_cast<PrepareFn>(dlsym(handle, "CS_Prepare"));
    process = reinterpret_cast<ProcessFn>(dlsym(handle, "CS_Process"));
    traced = reinterpret_cast<ProcessTracedFn>(dlsym(handle, "CS_ProcessTraced"));
    return prepare && process && prepare(tables.c_str());
  }
};

std::vector<std::string> ReadLines(const std::string& path, std::size_t limit) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (lines.size() < limit && std::getline(in, line)) lines.push_back(line);
  return lines;
}

template <typename Fn>
double SecondsFor(const std::vector<std::string>& requests, Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& request : requests) fn(request);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

int Main(int argc, char** argv) {
  const std::string build = TESSEL_BENCH_BUILD_DIR;
  std::string workloads = build + "/bench-data";
  std::size_t count = 20000;
  int rounds = 9;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--workloads=", 0) == 0) {
      workloads = arg.substr(12);
    } else if (arg.rfind("--requests=", 0) == 0) {
      count = std::strtoull(arg.c_str() + 11, nullptr, 10);
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else {
      std::fprintf(stderr, "trace_cost_bench: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const std::string tables = build + "/sample/";
  Plugin hooked, untraced;
  if (!hooked.Load(build + "/bench/libtessel_hooked.so", tables) ||
      !untraced.Load(build + "/bench/libtessel_untraced.so", tables) || !hooked.traced) {
    return 1;
  }

  std::vector<char> answer(1 << 20);
  std::vector<char> trace(1 << 24);
  std::printf("Trace hooks off against hooks compiled out (%d alternating rounds, medians):\n",
              rounds);
  std::printf("  %-6s %10s %12s %12s %14s %16s\n", "method", "requests", "x floor", "x floor",
              "hooked/", "traced/");
  std::printf("  %-6s %10s %12s %12s %14s %16s\n", "", "", "(hooked)", "(compiled out)",
              "compiled out", "CS_Process");
  double log_sum = 0;
  int measured = 0;
  for (const char* method : kMethods) {
    const std::vector<std::string> requests =
        ReadLines(workloads + "/" + method + ".jsonl", count);
    if (requests.empty()) {
      std::fprintf(stderr, "trace_cost_bench: no workload for %s (bench/run.sh makes it)\n",
                   method);
      continue;
    }
    auto floor = [](const std::string& request) {
      rapidjson::Document document;
      document.Parse(request.c_str(), request.size());
      rapidjson::StringBuffer out;
      rapidjson::Writer<rapidjson::StringBuffer> writer(out);
      document.Accept(writer);
      if (out.GetSize() == 1) std::abort();  // keeps the work from being dropped
    };
    auto with = [&answer](const Plugin& plugin) {
      return [&answer, &plugin](const std::string& request) {
        plugin.process(0, request.c_str(), answer.data(), answer.size());
      };
    };
    auto traced = [&](const std::string& request) {
      hooked.traced(0, request.c_str(), answer.data(), answer.size(), trace.data(), trace.size());
    };
    std::vector<double> hooked_ratio, floor_hooked, floor_untraced, traced_ratio;
    for (int round = 0; round < rounds; ++round) {
      // The order alternates, so that neither side always runs on a warmer cache.
      double a = 0, b = 0;
      if (round % 2 == 0) {
        a = SecondsFor(requests, with(hooked));
        b = SecondsFor(requests, with(untraced));
      } else {
        b = SecondsFor(requests, with(untraced));
        a = SecondsFor(requests, with(hooked));
      }
      const double f = SecondsFor(requests, floor);
      hooked_ratio.push_back(a / b);
      floor_hooked.push_back(a / f);
      floor_untraced.push_back(b / f);
      if (round < 3) traced_ratio.push_back(SecondsFor(requests, traced) / a);
    }
    std::printf("  %-6s %10zu %12.2f %12.2f %14.4f %16.1f\n", method, requests.size(),
                Median(floor_hooked), Median(floor_untraced), Median(hooked_ratio),
                Median(traced_ratio));
    log_sum += std::log(Median(hooked_ratio));
    ++measured;
  }
  if (measured > 0) {
    std::printf("  all methods (geometric mean): hooked/compiled out %.4f\n",
                std::exp(log_sum / measured));
  }

  ReferenceData store;
  if (store.Load(tables)) {
    std::printf("\nWhere rows came from, on the sample tables: %zu bytes kept in the store\n",
                store.SourceIndexBytes());
  }
  return 0;
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) { return tessel::bench::Main(argc, argv); }
