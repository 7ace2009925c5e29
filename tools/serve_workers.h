// The grouping workers behind `tessel serve`: N processes, each a fork of the server taken after
// the plug-in was loaded and prepared, so the tables are read once and every worker holds its own
// copy of a plug-in that serves one caller at a time. Requests wait in one queue, first come
// first served, and go to whichever worker is free. A worker that dies is replaced; only the
// request it held fails, with a reason naming the crash. Everything runs on the server's one
// io_context thread: no callback is ever called from another thread.
// Not thread-safe; Start and every replacement fork the process, so the server must keep to its
// single thread.
#ifndef TESSEL_TOOLS_SERVE_WORKERS_H_
#define TESSEL_TOOLS_SERVE_WORKERS_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "plugin_library.h"

namespace tessel::tools {

// What a worker is asked to do with a request text. Only grouping exists today; a further kind
// (the answer with its decision trace) is one more value and one more case in the worker.
// kGroup answers with the plug-in's answer; kExplain with {"answer":...,"trace":...}.
enum class WorkKind : uint32_t { kGroup = 'G', kExplain = 'E' };

struct WorkResult {
  bool ok = false;
  std::string answer;   // the plug-in's answer, byte for byte, when ok
  std::string failure;  // why there is no answer, for a person, when not ok
};

class GroupingWorkers {
 public:
  using Done = std::function<void(WorkResult)>;

  // `plugin` must be open and prepared and outlive this object. At most `queue_limit` requests
  // wait for a worker before HasRoom says no.
  GroupingWorkers(boost::asio::io_context& io, const PluginLibrary& plugin, int count,
                  std::size_t queue_limit);
  ~GroupingWorkers();
  GroupingWorkers(const GroupingWorkers&) = delete;
  GroupingWorkers& operator=(const GroupingWorkers&) = delete;

  // Forks the workers. False with *error set when a process or its channel cannot be made.
  bool Start(std::string* error);

  // False when the queue is full (and no worker is free): a new request should be turned away
  // (503) rather than wait.
  bool HasRoom() const;
  // Queues `request`; `done` is called once, later, on the io_context thread. Always accepted:
  // the callers bound what they add beyond HasRoom (the rest of a JSON Lines body).
  void Submit(WorkKind kind, std::string request, Done done);

  // After the queue and every worker's request are done, ends the workers and calls `stopped`.
  void Stop(std::function<void()> stopped);

  int size() const { return static_cast<int>(workers_.size()); }
  std::size_t queued() const { return queue_.size(); }
  int busy() const;
  // Process ids of the live workers, for the service's own description.
  std::vector<pid_t> Pids() const;

 private:
  struct Job;
  struct Worker;

  bool Spawn(Worker* worker, std::string* error);
  void Dispatch();
  void Send(Worker* worker);
  void ReadAnswerHeader(Worker* worker);
  void ReadAnswerBody(Worker* worker);
  // The worker's channel ended or broke: fail its request, reap it, start another.
  void Lost(Worker* worker);
  void AwaitExit(Worker* worker, int attempts);
  void Replace(Worker* worker, int status);
  void MaybeStopped();

  boost::asio::io_context& io_;
  const PluginLibrary& plugin_;
  std::size_t queue_limit_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::deque<std::unique_ptr<Job>> queue_;
  std::function<void()> stopped_;
  bool stopping_ = false;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_WORKERS_H_
