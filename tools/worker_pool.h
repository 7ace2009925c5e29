// Groups requests in N worker processes (pool_worker.h) and hands the answers back in input
// order: the output is byte for byte what one process would write. The parent reads the source
// in batches, deals them out over pipes (pool_protocol.h) to the least busy worker, and keeps at
// most two batches per worker between reading and writing, so memory stays flat. A single poll
// loop over non-blocking pipe ends drives it, so neither side can block the other. A worker
// that dies fails the run, and the error names the request it was grouping and how far the
// answers go. Not thread-safe; the parent must be single-threaded when Start forks.
#ifndef TESSEL_TOOLS_WORKER_POOL_H_
#define TESSEL_TOOLS_WORKER_POOL_H_

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "answer_shaper.h"
#include "answer_sink.h"
#include "plugin_library.h"
#include "pool_protocol.h"
#include "progress_meter.h"
#include "request_source.h"
#include "run_summary.h"

namespace tessel::tools {

class WorkerPool {
 public:
  // A batch ends at whichever comes first: its room in bytes, or a number of requests that
  // starts at kFirstBatchLines, so that a small input is still shared out over every worker,
  // and doubles with each round of batches up to kMostBatchLines, so that short requests cost
  // fewer wake-ups on both sides.
  static constexpr uint32_t kFirstBatchLines = 512;
  static constexpr uint32_t kMostBatchLines = 4096;
  static constexpr std::size_t kBatchBytes = kSlotRequestBytes;

  // `plugin` must be open and prepared; it stays owned by the caller. With `count_summary`
  // each worker keeps a RunSummary of its share and sends it at the end. With a `shaper` (owned
  // by the caller; may be null) each worker hands back what its copy makes of its answers.
  WorkerPool(const PluginLibrary& plugin, int jobs, bool count_summary,
             AnswerShaper* shaper = nullptr);
  // Stops and reaps any worker still running.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Forks the workers. False with *error set when a pipe or a process cannot be made. From
  // here until the pool is destroyed, SIGPIPE is ignored in this process, so that a worker
  // that dies shows as a failed write, which the run reports, rather than as a signal that
  // ends the caller.
  // `close_in_workers` are descriptors of the parent that the workers must not hold (the
  // output file), so that a worker never keeps them open or writes to them.
  bool Start(const std::vector<int>& close_in_workers, std::string* error);

  // Groups every request of `source` and hands one answer line each to `sink`, in input
  // order, merging the workers' counts into `summary` (when counting; may be null). False
  // with *error set on a read or write failure or when a worker dies; the answers handed over
  // before stay handed over. Runs once.
  bool Run(RequestSource* source, AnswerSink* sink, ProgressMeter* progress, RunSummary* summary,
           std::string* error);

 private:
  struct Batch;
  struct Worker;

  // Reads up to one batch of requests into a free slot of `worker`; an empty batch means the
  // input is done.
  bool ReadBatch(RequestSource* source, Worker* worker, Batch* batch, std::string* error);
  Worker* LeastBusyWorker();
  // Whether the source's last text is still to be sent through a pipe, where it lies: the
  // source must not be read again until it has gone.
  bool SourcePinned() const;
  // Moves queued request bytes into a worker's pipe as far as it takes them.
  bool SendQueued(Worker* worker, std::string* error);
  // Reads what a worker has sent and files its messages; sets worker->closed at its end.
  bool Receive(Worker* worker, RunSummary* summary, std::string* error);
  bool FileMessages(Worker* worker, RunSummary* summary, std::string* error);
  // The error for a worker whose answers stopped, with the request it was on when known.
  std::string DescribeLoss(const Worker& worker, const RequestSource& source) const;
  // Waits until every worker has sent its end and exited.
  bool Finish(RunSummary* summary, const RequestSource& source, std::string* error);
  void StopAll();

  const PluginLibrary& plugin_;
  int jobs_;
  bool count_summary_;
  AnswerShaper* shaper_;
  std::vector<std::unique_ptr<Worker>> workers_;
  // One slot per worker, shared with it: the number of the request it is grouping, so that
  // the parent still knows it after the worker has died.
  uint64_t* current_requests_ = nullptr;
  std::size_t current_requests_bytes_ = 0;
  // The slots of every worker (pool_protocol.h), shared with them.
  char* slots_ = nullptr;
  std::size_t slots_bytes_ = 0;
  uint64_t next_seq_ = 0;
  uint64_t batches_read_ = 0;
  struct sigaction sigpipe_before_ {};
  bool sigpipe_set_ = false;
  // A request read but left for the next batch, since it did not fit in the last. Its texts
  // are the source's, which stay valid since the source is not read again before the next
  // batch takes them.
  struct Carry {
    bool held = false;
    std::string_view text;
    std::string_view context;
    SourcePosition position;
    uint64_t end_bytes = 0;
  } carry_;
  // The batch whose request, too large for a slot, is sent from the source's own memory (the
  // source's last text), until it has gone; null otherwise.
  const Batch* pinned_ = nullptr;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_WORKER_POOL_H_
