// Helpers for the tests of `tessel serve`: start the built command on a free loopback port as a
// user would (and stop it with SIGTERM), talk HTTP to it with Boost.Beast, and, for what no
// well-behaved client sends, write raw bytes on a socket and read what comes back.
#ifndef TESSEL_TESTS_TOOLS_SERVE_CLIENT_H_
#define TESSEL_TESTS_TOOLS_SERVE_CLIENT_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "support/test_paths.h"

extern char** environ;

namespace tessel::testing {

namespace serve_net = boost::asio;
namespace serve_http = boost::beast::http;

// One `tessel serve` process, listening on 127.0.0.1 at a port the system chose.
class ServeProcess {
 public:
  // `args` follow "serve --listen 127.0.0.1:0"; `plugin` is given as --plugin when not empty.
  explicit ServeProcess(const std::vector<std::string>& args, const std::string& plugin = "") {
    std::vector<std::string> words = {ToolPath()};
    if (!plugin.empty()) words.insert(words.end(), {"--plugin", plugin});
    words.insert(words.end(), {"serve", "--listen", "127.0.0.1:0"});
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int err_pipe[2];
    if (pipe(err_pipe) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err_pipe[1]);
    err_fd_ = err_pipe[0];
    if (spawned != 0) {
      ADD_FAILURE() << "cannot run " << argv[0];
      pid_ = -1;
      return;
    }
    // Warnings may come first; the line that says where it listens ends the start.
    std::size_t at = std::string::npos;
    for (std::string line; at == std::string::npos;) {
      if (!ReadErrLine(&line)) {
        ADD_FAILURE() << "tessel serve did not start: " << start_text_;
        return;
      }
      start_text_ += line + "\n";
      at = line.find("listening on http://127.0.0.1:");
      if (at != std::string::npos) {
        port_ = static_cast<unsigned short>(std::stoi(line.substr(at + 30)));
      }
    }
  }

  ~ServeProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) close(err_fd_);
  }

  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  // What it wrote to stderr up to and with the line that says where it listens.
  const std::string& start_text() const { return start_text_; }

  // Sends SIGTERM and waits: the exit status, or -1 when it did not exit normally.
  int Stop() {
    kill(pid_, SIGTERM);
    return Wait();
  }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What the service wrote to stderr after its start; read after it has exited.
  std::string ReadRestOfErr() {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(err_fd_, chunk, sizeof(chunk))) > 0) text.append(chunk, n);
    return text;
  }

  // The grouping workers: the children of the service's process.
  std::vector<pid_t> WorkerPids() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                     "/children");
    std::vector<pid_t> pids;
    pid_t pid;
    while (in >> pid) pids.push_back(pid);
    return pids;
  }

 private:
  bool ReadErrLine(std::string* line) {
    line->clear();
    char c;
    while (read(err_fd_, &c, 1) == 1) {
      if (c == '\n') return true;
      line->push_back(c);
    }
    return false;
  }

  pid_t pid_ = -1;
  int err_fd_ = -1;
  unsigned short port_ = 0;
  bool exited_ = false;
  std::string start_text_;
};

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool chunked = false;
  std::string error;  // set when no whole answer came
};

// A client connection that can carry several requests (keep-alive), as a program would use.
class HttpConnection {
 public:
  explicit HttpConnection(unsigned short port) : socket_(io_) {
    socket_.connect({serve_net::ip::make_address("127.0.0.1"), port}, connect_error_);
    // A hung service fails the test instead of hanging it.
    timeval limit{20, 0};
    setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  }

  HttpReply Call(const std::string& method, const std::string& target,
                 const std::string& body = "", const std::string& content_type = "",
                 const std::map<std::string, std::string>& headers = {}) {
    serve_http::request<serve_http::string_body> request{
        serve_http::string_to_verb(method), target, 11};
    request.set(serve_http::field::host, "127.0.0.1");
    if (!content_type.empty()) request.set(serve_http::field::content_type, content_type);
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    HttpReply reply;
    if (connect_error_) {
      reply.error = "cannot connect: " + connect_error_.message();
      return reply;
    }
    boost::system::error_code error;
    serve_http::write(socket_, request, error);
    if (error) {
      reply.error = error.message();
      return reply;
    }
    serve_http::response_parser<serve_http::string_body> parser;
    parser.body_limit(std::uint64_t{1} << 30);
    serve_http::read(socket_, buffer_, parser, error);
    if (error) {
      reply.error = error.message();
      return reply;
    }
    const auto& response = parser.get();
    reply.status = static_cast<int>(response.result_int());
    reply.chunked = response.chunked();
    for (const auto& field : response) {
      std::string name(field.name_string());
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      reply.headers[name] = std::string(field.value());
    }
    reply.body = response.body();
    return reply;
  }

  // True when the service has closed this connection (a read meets its end).
  bool ClosedByService() {
    char byte;
    boost::system::error_code error;
    socket_.read_some(serve_net::buffer(&byte, 1), error);
    return error == serve_net::error::eof || error == serve_net::error::connection_reset;
  }

  serve_net::ip::tcp::socket& socket() { return socket_; }

 private:
  serve_net::io_context io_;
  serve_net::ip::tcp::socket socket_;
  boost::system::error_code connect_error_;
  boost::beast::flat_buffer buffer_;
};

// One request on a fresh connection.
inline HttpReply CallOnce(unsigned short port, const std::string& method,
                          const std::string& target, const std::string& body = "",
                          const std::string& content_type = "") {
  HttpConnection connection(port);
  return connection.Call(method, target, body, content_type);
}

// Writes `bytes` as they are and reads everything the service sends until it closes.
inline std::string RawExchange(unsigned short port, const std::string& bytes) {
  HttpConnection connection(port);
  boost::system::error_code error;
  serve_net::write(connection.socket(), serve_net::buffer(bytes), error);
  std::string answer;
  char chunk[4096];
  for (;;) {
    std::size_t n = connection.socket().read_some(serve_net::buffer(chunk), error);
    if (error) break;
    answer.append(chunk, n);
  }
  return answer;
}

// A suite whose tests share one service of the sample tables with two workers, started once
// for the suite and stopped at its end, which must be a clean exit.
class SampleServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = new ServeProcess({"--data", SampleDataDir(), "--workers", "2"});
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(service_->Stop(), 0);
    delete service_;
    service_ = nullptr;
  }
  static inline ServeProcess* service_ = nullptr;
};

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_TOOLS_SERVE_CLIENT_H_
