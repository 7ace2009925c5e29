// How `tessel serve` answers under load, as latency a client sees: C clients at once, each on
// its own kept connection, send R requests each, one at a time, and every round trip is timed.
// Three figures in one run, so that they can be read as ratios on any machine:
//
//   floor     parsing each request into a rapidjson document and writing it back out, in this
//             process: the least any JSON-in, JSON-out service must spend on it;
//   healthz   GET /healthz round trips: HTTP on loopback and the service's own overhead;
//   group     POST /v1/group round trips of the workload's requests.
//
// It prints p50, p90, p99 and the largest latency of each, the requests a second, and the
// group latencies as multiples of the floor. Nothing here is a pass or a fail.
//
//   serve_bench [--workload=FILE] [--clients=C] [--requests=R] [--workers=N]
//   (default workload: <build>/bench-data/APC.jsonl, made by bench/run.sh, else the examples)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

extern char** environ;

namespace tessel::bench {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

struct Settings {
  std::string build = TESSEL_BENCH_BUILD_DIR;
  std::string workload;
  int clients = 32;
  int requests = 200;
  int workers = 4;
};

Settings ReadSettings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::size_t eq = arg.find('=');
    std::string name = arg.substr(0, eq);
    std::string text = eq == std::string::npos ? "" : arg.substr(eq + 1);
    int number = std::max(1, std::atoi(text.c_str()));
    if (name == "--workload") settings.workload = text;
    else if (name == "--clients") settings.clients = number;
    else if (name == "--requests") settings.requests = number;
    else if (name == "--workers") settings.workers = number;
    else std::fprintf(stderr, "serve_bench: ignoring %s\n", arg.c_str());
  }
  return settings;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Workload(const Settings& settings) {
  std::vector<std::string> lines =
      ReadLines(settings.workload.empty() ? settings.build + "/bench-data/APC.jsonl"
                                          : settings.workload);
  if (lines.empty()) {
    for (const char* name : {"apc", "acc", "pcc", "ncc", "nac", "em", "renal"}) {
      for (std::string& line :
           ReadLines(std::string(TESSEL_BENCH_SOURCE_DIR) + "/examples/" + name + ".jsonl")) {
        lines.push_back(std::move(line));
      }
    }
  }
  return lines;
}

struct Figures {
  std::vector<double> micros;  // one per round trip
  double seconds = 0;
};

void Report(const char* name, Figures figures, double floor_micros) {
  std::vector<double>& m = figures.micros;
  std::sort(m.begin(), m.end());
  auto at = [&](double q) { return m[std::min(m.size() - 1, static_cast<std::size_t>(q * m.size()))]; };
  std::printf("%-8s %8zu requests  %9.0f a second  p50 %8.1f us  p90 %8.1f us  p99 %8.1f us  "
              "max %8.1f us",
              name, m.size(), m.size() / figures.seconds, at(0.50), at(0.90), at(0.99), m.back());
  if (floor_micros > 0) {
    std::printf("  (p50 %.0fx, p99 %.0fx the floor)", at(0.50) / floor_micros,
                at(0.99) / floor_micros);
  }
  std::printf("\n");
}

// The mean time to parse one request and write it back out.
double FloorMicros(const std::vector<std::string>& requests) {
  rapidjson::StringBuffer out;
  std::size_t bytes = 0;
  const int rounds = 20;
  Clock::time_point start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& request : requests) {
      rapidjson::Document document;
      document.Parse(request.c_str(), request.size());
      out.Clear();
      rapidjson::Writer<rapidjson::StringBuffer> writer(out);
      document.Accept(writer);
      bytes += out.GetSize();
    }
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (bytes == 0) std::printf("(nothing parsed)\n");
  return seconds * 1e6 / (static_cast<double>(requests.size()) * rounds);
}

class Service {
 public:
  explicit Service(const Settings& settings) {
    std::vector<std::string> words = {settings.build + "/tessel", "serve",
                                      "--data", settings.build + "/sample/",
                                      "--listen", "127.0.0.1:0",
                                      "--workers", std::to_string(settings.workers)};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(fds[0]);
    std::size_t at = line.find("127.0.0.1:");
    if (at != std::string::npos) port_ = static_cast<unsigned short>(std::stoi(line.substr(at + 10)));
  }
  ~Service() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsigned short port() const { return port_; }

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

// C clients at once; client c sends requests c*R .. c*R+R-1 of `requests` (cycled).
Figures RoundTrips(const Settings& settings, unsigned short port, http::verb verb,
                   const std::string& target, const std::vector<std::string>& requests) {
  std::vector<std::vector<double>> per_client(settings.clients);
  Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int client = 0; client < settings.clients; ++client) {
    threads.emplace_back([&, client] {
      net::io_context io;
      net::ip::tcp::socket socket(io);
      socket.connect({net::ip::make_address("127.0.0.1"), port});
      boost::beast::flat_buffer buffer;
      for (int i = 0; i < settings.requests; ++i) {
        http::request<http::string_body> request{verb, target, 11};
        request.set(http::field::host, "127.0.0.1");
        if (verb == http::verb::post) {
          request.set(http::field::content_type, "application/json");
          request.body() = requests[(client * settings.requests + i) % requests.size()];
        }
        request.prepare_payload();
        http::response<http::string_body> response;
        Clock::time_point sent = Clock::now();
        http::write(socket, request);
        http::read(socket, buffer, response);
        per_client[client].push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  Figures figures;
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& micros : per_client) figures.micros.insert(figures.micros.end(), micros.begin(), micros.end());
  return figures;
}

int Main(int argc, char** argv) {
  Settings settings = ReadSettings(argc, argv);
  std::vector<std::string> requests = Workload(settings);
  if (requests.empty()) {
    std::fprintf(stderr, "serve_bench: no requests to send\n");
    return 1;
  }
  Service service(settings);
  if (service.port() == 0) {
    std::fprintf(stderr, "serve_bench: tessel serve did not start\n");
    return 1;
  }
  std::printf("tessel serve, %d workers; %d clients x %d requests, %zu distinct requests\n",
              settings.workers, settings.clients, settings.requests, requests.size());
  double floor = FloorMicros(requests);
  std::printf("floor    %.2f us a request (parse and write back, one thread)\n", floor);
  RoundTrips(settings, service.port(), http::verb::post, "/v1/group", requests);  // warm-up
  Report("healthz", RoundTrips(settings, service.port(), http::verb::get, "/healthz", requests), 0);
  Report("group", RoundTrips(settings, service.port(), http::verb::post, "/v1/group", requests),
         floor);
  return 0;
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) { return tessel::bench::Main(argc, argv); }
