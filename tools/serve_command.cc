#include "serve_command.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include <boost/asio/io_context.hpp>

#include "command_line.h"
#include "group_command.h"
#include "plugin_library.h"
#include "serve_api.h"
#include "serve_server.h"
#include "serve_workers.h"

namespace tessel::tools {

namespace {

constexpr const char* kServeUsage =
    "usage: tessel serve [--data DIR] [--listen ADDR:PORT] [--workers N] [limits]\n"
    "  Groups over HTTP: POST /v1/group, GET /v1/schema, GET /v1/info, GET /healthz,\n"
    "  and the workbench page at GET /.\n"
    "  --data DIR             the reference tables (default: the sample tables beside tessel)\n"
    "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8080; port 0: any free one)\n"
    "  --workers N            grouping processes (default: the number of cores)\n"
    "  --queue N              requests that may wait for a worker before 503 (default 256)\n"
    "  --max-body BYTES       largest request body (default 8388608, at most 1 GiB);\n"
    "                         larger gets 413\n"
    "  --max-header BYTES     largest request head (default 16384); larger gets 431\n"
    "  --max-connections N    connections at once (default 256); more get 503\n"
    "  --read-timeout SECS    time to send one whole request (default 15)\n"
    "  --idle-timeout SECS    time a kept connection may wait between requests (default 60)\n"
    "  Keep it on the loopback address: put a reverse proxy with TLS and authentication in\n"
    "  front of it before anything else can reach it.\n";

constexpr long long kMaxWorkers = 1024;

int AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// A whole number from `low` to `high`.
bool ReadCount(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty() || text.size() > 12) return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

struct CountOption {
  const char* name;
  long long low, high;
};

}  // namespace

bool ReadServeOptions(const std::vector<std::string>& args, ServeOptions* options, bool* help,
                      std::string* error) {
  CommandLine line = ParseCommandLine(
      args,
      {"data", "listen", "workers", "queue", "max-body", "max-header", "max-connections",
       "read-timeout", "idle-timeout"},
      {"help"}, {{'h', "help"}});
  *help = line.Has("help");
  if (!line.error.empty()) {
    *error = line.error;
    return false;
  }
  if (!line.positional.empty()) {
    *error = "unexpected argument " + line.positional.front();
    return false;
  }
  options->data = WithTrailingSeparator(line.Value("data", ExecutableFolder() + "sample"));
  options->listen = line.Value("listen", options->listen);
  const CountOption counts[] = {
      {"workers", 1, kMaxWorkers},        {"queue", 0, 1 << 20},
      {"max-body", 1, 1LL << 30},        {"max-header", 256, 1 << 20},
      {"max-connections", 1, 1 << 20},    {"read-timeout", 1, 3600},
      {"idle-timeout", 1, 3600},
  };
  for (const CountOption& count : counts) {
    auto given = line.values.find(count.name);
    if (given == line.values.end()) continue;
    long long value = 0;
    if (!ReadCount(given->second, count.low, count.high, &value)) {
      *error = std::string("--") + count.name + " needs a whole number from " +
               std::to_string(count.low) + " to " + std::to_string(count.high);
      return false;
    }
    std::string name = count.name;
    if (name == "workers") options->workers = static_cast<int>(value);
    if (name == "queue") options->limits.queue = static_cast<std::size_t>(value);
    if (name == "max-body") options->limits.max_body = static_cast<std::size_t>(value);
    if (name == "max-header") options->limits.max_header = static_cast<std::size_t>(value);
    if (name == "max-connections") {
      options->limits.max_connections = static_cast<std::size_t>(value);
    }
    if (name == "read-timeout") options->limits.read_timeout = std::chrono::seconds(value);
    if (name == "idle-timeout") options->limits.idle_timeout = std::chrono::seconds(value);
  }
  if (options->workers == 0) options->workers = AvailableCores();
  return true;
}

int RunServe(const std::vector<std::string>& args, const std::string& plugin_path) {
  ServeOptions options;
  bool help = false;
  std::string error;
  if (!ReadServeOptions(args, &options, &help, &error)) {
    if (help) {
      std::cout << kServeUsage;
      return 0;
    }
    std::cerr << "tessel serve: " << error << "\n" << kServeUsage;
    return 2;
  }
  if (help) {
    std::cout << kServeUsage;
    return 0;
  }
  boost::asio::ip::tcp::endpoint endpoint;
  if (!ParseListenAddress(options.listen, &endpoint)) {
    std::cerr << "tessel serve: --listen needs ADDR:PORT with an IP address, for example "
                 "127.0.0.1:8080, not "
              << options.listen << "\n";
    return 2;
  }

  PluginLibrary plugin;
  if (!OpenPreparedPlugin(plugin_path, options.data, &plugin)) return 1;
  std::vector<char> buffer(64 * 1024);
  std::size_t length = plugin.CallGrowing(buffer, [&](char* out, std::size_t capacity) {
    return plugin.GetSchema(out, capacity);
  });
  PluginInfo identity{};
  plugin.Info(&identity);
  ServiceFacts facts;
  facts.name = plugin.PluginName();
  facts.kind = identity.kind ? identity.kind : "";
  facts.protocol = plugin.ProtocolFormat();
  facts.description = plugin.Description();
  facts.version_major = plugin.VersionMajor();
  facts.version_minor = plugin.VersionMinor();
  facts.interface_version = plugin.GetVersion();
  facts.workers = options.workers;

  // A client that goes away shows as a failed write, not as a signal that ends the service.
  signal(SIGPIPE, SIG_IGN);
  boost::asio::io_context io;
  GroupingWorkers workers(io, plugin, options.workers, options.limits.queue);
  ServiceState state;
  state.limits = options.limits;
  state.workers = &workers;
  state.schema.assign(buffer.data(), length);
  state.info = InfoJson(facts);
  HttpServer server(io, state);
  if (!server.Listen(endpoint, &error) || !workers.Start(&error)) {
    std::cerr << "tessel serve: " << error << "\n";
    return 1;
  }
  boost::asio::ip::tcp::endpoint bound = server.local_endpoint();
  std::string host = bound.address().to_string();
  if (bound.address().is_v6()) host = "[" + host + "]";
  std::cerr << "tessel serve: listening on http://" << host << ":" << bound.port() << "/ with "
            << options.workers << (options.workers == 1 ? " worker" : " workers") << std::endl;
  server.Run();
  std::cerr << "tessel serve: stopped" << std::endl;
  return 0;
}

}  // namespace tessel::tools
