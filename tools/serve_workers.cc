#include "serve_workers.h"

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "pool_protocol.h"
#include "pool_worker.h"
#include "raw_buffer.h"
#include "request_answer.h"
#include "traced_request.h"

namespace tessel::tools {

namespace asio = boost::asio;
using Channel = asio::local::stream_protocol::socket;

namespace {

// Server to worker: this header, then `length` bytes of request text.
struct RequestHeader {
  uint32_t kind;
  uint32_t length;
};
// Worker to server: the answer's length, then the answer.
using AnswerHeader = uint32_t;

// A worker that gets what it cannot read leaves with this status: a fault of the server.
constexpr int kProtocolFault = 70;
// The descriptor a worker's channel is moved to before every other one is closed.
constexpr int kWorkerChannelFd = 3;

// {"answer":<the plug-in's answer>,"trace":<its trace>}: both are JSON texts of the plug-in,
// put side by side unchanged. The server asks only when the plug-in traces; a call it refuses
// still gets an answer, with no steps.
std::string ExplainedAnswer(const PluginLibrary& plugin, const std::string& request) {
  std::string answer;
  std::string trace;
  std::string error;
  // As for grouping, a body holding a NUL is no request.
  if (request.find('\0') != std::string::npos ||
      !GroupTraced(plugin, request, &answer, &trace, &error)) {
    answer = "{}";
    trace = R"({"Group":"","Records":[],"Steps":[]})";
  }
  return "{\"answer\":" + answer + ",\"trace\":" + trace + "}";
}

// The whole life of a worker: answer each request it is sent, one at a time, until the server
// closes the channel. Leaves with _exit so that nothing of the server's runs twice.
[[noreturn]] void ServeAsWorker(const PluginLibrary& plugin, int fd) {
  RawBuffer answer;
  std::string request;
  std::string explained;
  for (;;) {
    RequestHeader header;
    std::size_t got = ReadFull(fd, &header, sizeof(header));
    if (got == 0) _exit(0);
    if (got != sizeof(header)) _exit(kProtocolFault);
    const bool explain = header.kind == static_cast<uint32_t>(WorkKind::kExplain);
    if (!explain && header.kind != static_cast<uint32_t>(WorkKind::kGroup)) _exit(kProtocolFault);
    request.resize(header.length);
    if (ReadFull(fd, request.data(), request.size()) != request.size()) _exit(kProtocolFault);
    std::string_view text;
    if (explain) {
      text = explained = ExplainedAnswer(plugin, request);
    } else {
      // Answered as `tessel group` answers a line: a body holding a NUL is no request.
      text = std::string_view(answer.data(), AnswerRequest(plugin, request, &answer));
    }
    AnswerHeader size = static_cast<AnswerHeader>(text.size());
    if (!WriteFull(fd, &size, sizeof(size)) || !WriteFull(fd, text.data(), text.size())) _exit(0);
  }
}

// Makes the fresh child a worker: it keeps only the standard streams and its channel, so that
// it never holds a client's connection or the listening socket open.
[[noreturn]] void BecomeWorker(const PluginLibrary& plugin, int fd) {
  // The server drains and then closes the channels on SIGTERM; a signal sent to the whole
  // group (Ctrl-C, a service manager) must not end a worker in the middle of a request.
  signal(SIGTERM, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // A server that is killed outright takes its workers with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) _exit(0);
  if (fd != kWorkerChannelFd) {
    if (dup2(fd, kWorkerChannelFd) < 0) _exit(kProtocolFault);
  }
  close_range(kWorkerChannelFd + 1, ~0U, 0);
  ServeAsWorker(plugin, kWorkerChannelFd);
}

}  // namespace

struct GroupingWorkers::Job {
  WorkKind kind;
  std::string request;
  Done done;
  RequestHeader header{};
  bool delivered = false;  // wholly written to the worker's channel
};

struct GroupingWorkers::Worker {
  explicit Worker(asio::io_context& io) : channel(io), timer(io) {}
  pid_t pid = -1;
  Channel channel;
  asio::steady_timer timer;  // paces the wait for a lost worker's exit status
  std::unique_ptr<Job> job;  // the request it holds, if any
  AnswerHeader answer_length = 0;
  std::string answer;
  bool live = false;
  bool writing = false;  // a request is being written to the channel
};

GroupingWorkers::GroupingWorkers(asio::io_context& io, const PluginLibrary& plugin, int count,
                                 std::size_t queue_limit)
    : io_(io), plugin_(plugin), queue_limit_(queue_limit) {
  for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>(io));
}

GroupingWorkers::~GroupingWorkers() {
  for (auto& worker : workers_) {
    if (worker->pid <= 0) continue;
    boost::system::error_code ignored;
    worker->channel.close(ignored);
    kill(worker->pid, SIGKILL);
    waitpid(worker->pid, nullptr, 0);
  }
}

bool GroupingWorkers::Start(std::string* error) {
  for (auto& worker : workers_) {
    if (!Spawn(worker.get(), error)) return false;
  }
  return true;
}

bool GroupingWorkers::Spawn(Worker* worker, std::string* error) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    *error = std::string("cannot make a worker's channel: ") + std::strerror(errno);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot start a grouping worker: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    BecomeWorker(plugin_, fds[1]);
  }
  close(fds[1]);
  worker->pid = pid;
  worker->channel.assign(asio::local::stream_protocol(), fds[0]);
  worker->live = true;
  ReadAnswerHeader(worker);
  return true;
}

bool GroupingWorkers::HasRoom() const {
  if (stopping_) return false;
  if (queue_.size() < queue_limit_) return true;
  // With no queue at all a request is still taken when a worker is free to start on it.
  for (const auto& worker : workers_) {
    if (worker->live && !worker->job) return queue_.empty();
  }
  return false;
}

int GroupingWorkers::busy() const {
  int count = 0;
  for (const auto& worker : workers_) count += worker->job ? 1 : 0;
  return count;
}

std::vector<pid_t> GroupingWorkers::Pids() const {
  std::vector<pid_t> pids;
  for (const auto& worker : workers_) {
    if (worker->live) pids.push_back(worker->pid);
  }
  return pids;
}

void GroupingWorkers::Submit(WorkKind kind, std::string request, Done done) {
  auto job = std::make_unique<Job>();
  job->kind = kind;
  job->request = std::move(request);
  job->done = std::move(done);
  queue_.push_back(std::move(job));
  Dispatch();
}

void GroupingWorkers::Dispatch() {
  for (auto& worker : workers_) {
    if (queue_.empty()) break;
    if (!worker->live || worker->job) continue;
    worker->job = std::move(queue_.front());
    queue_.pop_front();
    Send(worker.get());
  }
  MaybeStopped();
}

void GroupingWorkers::Send(Worker* worker) {
  Job& job = *worker->job;
  job.header = {static_cast<uint32_t>(job.kind), static_cast<uint32_t>(job.request.size())};
  std::vector<asio::const_buffer> parts = {asio::buffer(&job.header, sizeof(job.header)),
                                           asio::buffer(job.request)};
  worker->writing = true;
  asio::async_write(worker->channel, parts,
                    [worker](const boost::system::error_code& error, std::size_t) {
                      worker->writing = false;
                      // A broken channel shows on the read side too, which handles the loss.
                      if (error) {
                        boost::system::error_code ignored;
                        worker->channel.cancel(ignored);
                      } else if (worker->job) {
                        worker->job->delivered = true;
                      }
                    });
}

void GroupingWorkers::ReadAnswerHeader(Worker* worker) {
  asio::async_read(worker->channel,
                   asio::buffer(&worker->answer_length, sizeof(worker->answer_length)),
                   [this, worker](const boost::system::error_code& error, std::size_t) {
                     if (error) return Lost(worker);
                     ReadAnswerBody(worker);
                   });
}

void GroupingWorkers::ReadAnswerBody(Worker* worker) {
  worker->answer.resize(worker->answer_length);
  asio::async_read(worker->channel, asio::buffer(worker->answer),
                   [this, worker](const boost::system::error_code& error, std::size_t) {
                     if (error || !worker->job) return Lost(worker);
                     std::unique_ptr<Job> job = std::move(worker->job);
                     WorkResult result;
                     result.ok = true;
                     result.answer = std::move(worker->answer);
                     worker->answer.clear();
                     ReadAnswerHeader(worker);
                     job->done(std::move(result));
                     Dispatch();
                   });
}

void GroupingWorkers::Lost(Worker* worker) {
  if (!worker->live) return;
  worker->live = false;
  boost::system::error_code ignored;
  worker->channel.close(ignored);
  AwaitExit(worker, 0);
}

// The channel ends a moment before the process does; waiting on the timer rather than in
// waitpid keeps every other connection moving meanwhile.
void GroupingWorkers::AwaitExit(Worker* worker, int attempts) {
  int status = 0;
  // The write of its request must have ended too before the worker's place is taken.
  pid_t reaped = worker->writing ? 0 : waitpid(worker->pid, &status, WNOHANG);
  if (reaped == 0 && attempts < 2000) {
    worker->timer.expires_after(std::chrono::milliseconds(1));
    worker->timer.async_wait(
        [this, worker, attempts](const boost::system::error_code& error) {
          // Cancelled only when the service stops, which reaps the worker itself.
          if (!error) AwaitExit(worker, attempts + 1);
        });
    return;
  }
  if (reaped == 0) {
    // It closed its channel but will not end: it is of no more use.
    kill(worker->pid, SIGKILL);
    waitpid(worker->pid, &status, 0);
  }
  Replace(worker, status);
}

void GroupingWorkers::Replace(Worker* worker, int status) {
  pid_t old_pid = worker->pid;
  worker->pid = -1;
  std::unique_ptr<Job> job = std::move(worker->job);
  if (!stopping_ || !queue_.empty()) {
    std::string error;
    if (!Spawn(worker, &error)) {
      // Without a replacement the others carry on; the service is smaller until restarted.
      std::fprintf(stderr, "tessel serve: %s\n", error.c_str());
    }
  }
  if (job && !job->delivered) {
    // The worker was gone before it had the request: another one takes it, first in line.
    queue_.push_front(std::move(job));
  }
  if (job) {
    WorkResult result;
    result.failure = "the grouping worker (process " + std::to_string(old_pid) + ") " +
                     DescribeWorkerEnd(status) +
                     " while grouping this request; it has been replaced";
    job->done(std::move(result));
  }
  Dispatch();
}

void GroupingWorkers::Stop(std::function<void()> stopped) {
  stopping_ = true;
  stopped_ = std::move(stopped);
  MaybeStopped();
}

void GroupingWorkers::MaybeStopped() {
  if (!stopping_ || !stopped_ || !queue_.empty() || busy() > 0) return;
  for (auto& worker : workers_) {
    boost::system::error_code ignored;
    worker->channel.close(ignored);
    worker->timer.cancel();
    worker->live = false;
    if (worker->pid > 0) {
      // With its channel closed a worker leaves at once; this wait is that short.
      waitpid(worker->pid, nullptr, 0);
      worker->pid = -1;
    }
  }
  auto stopped = std::move(stopped_);
  stopped_ = nullptr;
  asio::post(io_, std::move(stopped));
}

}  // namespace tessel::tools
