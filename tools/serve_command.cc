#include "serve_command.h"

#include <signal.h>

#include <iostream>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>

#include "available_cores.h"
#include "plugin_library.h"
#include "prepare_outcome.h"
#include "prepared_plugin.h"
#include "serve_api.h"
#include "serve_server.h"
#include "serve_workers.h"

namespace tessel::tools {

namespace {

constexpr const char* kServeUsage =
    "usage: tessel serve [--data DIR] [--listen ADDR:PORT] [--workers N] [limits]\n"
    "                    [--allow-damaged-tables]\n"
    "  Groups over HTTP: POST /v1/group, GET /v1/schema, GET /v1/info, GET /healthz,\n"
    "  and the workbench page at GET /. Stops on SIGTERM or Ctrl-C, after what is in flight.\n"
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
    "  --allow-damaged-tables serve even when the tables are damaged (warns instead)\n"
    "  Keep it on the loopback address: put a reverse proxy with TLS and authentication in\n"
    "  front of it before anything else can reach it.\n";

constexpr long long kMaxWorkers = 1024;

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

ServiceFacts DescribeService(const PluginLibrary& plugin, int workers) {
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
  facts.workers = workers;
  facts.explain = plugin.ProcessTraced && plugin.TraceLength;
  return facts;
}

}  // namespace

CLI::App* ServeCommand::Declare(CLI::App* tessel) {
  CLI::App* command = AddCommand(tessel, "serve");
  AddValueOption(command, "--data", &data_);
  AddValueOption(command, "--listen", &listen_);
  AddValueOption(command, "--workers", &workers_);
  AddValueOption(command, "--queue", &queue_);
  AddValueOption(command, "--max-body", &max_body_);
  AddValueOption(command, "--max-header", &max_header_);
  AddValueOption(command, "--max-connections", &max_connections_);
  AddValueOption(command, "--read-timeout", &read_timeout_);
  AddValueOption(command, "--idle-timeout", &idle_timeout_);
  command->add_flag(std::string("--") + kAllowDamagedFlag, allow_damaged_);
  command->add_flag("-h,--help", help_);
  command->add_option("words", words_);
  return command;
}

bool ServeCommand::ReadNumbers(std::string* error) {
  struct Number {
    const char* name;
    const std::string& text;
    long long low, high;
    long long value;
  };
  Number numbers[] = {
      {"workers", workers_, 1, kMaxWorkers, AvailableCores()},
      {"queue", queue_, 0, 1 << 20, static_cast<long long>(limits_.queue)},
      {"max-body", max_body_, 1, 1LL << 30, static_cast<long long>(limits_.max_body)},
      {"max-header", max_header_, 256, 1 << 20, static_cast<long long>(limits_.max_header)},
      {"max-connections", max_connections_, 1, 1 << 20,
       static_cast<long long>(limits_.max_connections)},
      {"read-timeout", read_timeout_, 1, 3600, 15},
      {"idle-timeout", idle_timeout_, 1, 3600, 60},
  };
  for (Number& number : numbers) {
    if (number.text.empty()) continue;
    if (!ReadCount(number.text, number.low, number.high, &number.value)) {
      *error = std::string("--") + number.name + " needs a whole number from " +
               std::to_string(number.low) + " to " + std::to_string(number.high);
      return false;
    }
  }
  workers_count_ = static_cast<int>(numbers[0].value);
  limits_.queue = static_cast<std::size_t>(numbers[1].value);
  limits_.max_body = static_cast<std::size_t>(numbers[2].value);
  limits_.max_header = static_cast<std::size_t>(numbers[3].value);
  limits_.max_connections = static_cast<std::size_t>(numbers[4].value);
  limits_.read_timeout = std::chrono::seconds(numbers[5].value);
  limits_.idle_timeout = std::chrono::seconds(numbers[6].value);
  return true;
}

int ServeCommand::Run(const WordProblem& problem, const HostOptions& host) {
  if (help_) {
    std::cout << kServeUsage;
    return 0;
  }
  if (!problem.ok()) {
    std::cerr << "tessel serve: " << WordProblemText(problem) << "\n" << kServeUsage;
    return 2;
  }
  if (!words_.empty()) {
    std::cerr << "tessel serve: unexpected argument " << words_.front() << "\n";
    return 2;
  }
  std::string error;
  if (!ReadNumbers(&error)) {
    std::cerr << "tessel serve: " << error << "\n";
    return 2;
  }
  boost::asio::ip::tcp::endpoint endpoint;
  if (!ParseListenAddress(listen_, &endpoint)) {
    std::cerr << "tessel serve: --listen needs ADDR:PORT with an IP address, for example "
                 "127.0.0.1:8080, not "
              << listen_ << "\n";
    return 2;
  }

  PluginLibrary plugin;
  std::vector<std::string> warnings;
  if (!OpenPreparedPluginForCommand(host.plugin_path, data_, allow_damaged_, &plugin, &warnings)) {
    return 1;
  }
  std::vector<char> buffer(64 * 1024);
  std::size_t length = plugin.CallGrowing(
      buffer, [&](char* out, std::size_t capacity) { return plugin.GetSchema(out, capacity); });

  // A client that goes away shows as a failed write, not as a signal that ends the service.
  signal(SIGPIPE, SIG_IGN);
  boost::asio::io_context io;
  GroupingWorkers workers(io, plugin, workers_count_, limits_.queue);
  ServiceState state;
  state.limits = limits_;
  state.workers = &workers;
  state.schema.assign(buffer.data(), length);
  ServiceFacts facts = DescribeService(plugin, workers_count_);
  facts.warnings = warnings;
  state.info = InfoJson(facts);
  state.explain = facts.explain;
  HttpServer server(io, state);
  // Listening first, so that an address already taken is said before any worker starts.
  if (!server.Listen(endpoint, &error) || !workers.Start(&error)) {
    std::cerr << "tessel serve: " << error << "\n";
    return 1;
  }
  boost::asio::ip::tcp::endpoint bound = server.local_endpoint();
  std::string address = bound.address().to_string();
  if (bound.address().is_v6()) address = "[" + address + "]";
  std::cerr << "tessel serve: listening on http://" << address << ":" << bound.port()
            << "/ with " << workers_count_ << (workers_count_ == 1 ? " worker" : " workers")
            << std::endl;
  server.Run();
  std::cerr << "tessel serve: stopped" << std::endl;
  return 0;
}

}  // namespace tessel::tools
