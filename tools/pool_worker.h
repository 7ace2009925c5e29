// The life of one grouping worker: a fork of the command taken after the plug-in was loaded and
// prepared, so that it holds its own copy of the plug-in, which serves one caller at a time. It
// groups each batch it is sent, in order, answers it (pool_protocol.h), and at the end of its
// request pipe sends its counts and leaves. While it groups, it keeps the number of the request
// it is on in a slot shared with the parent, so that the parent can still name that request
// after the worker has died.
#ifndef TESSEL_TOOLS_POOL_WORKER_H_
#define TESSEL_TOOLS_POOL_WORKER_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answer_shaper.h"
#include "plugin_library.h"
#include "pool_protocol.h"

namespace tessel::tools {

// What a shared slot holds before the worker has started on any request.
constexpr uint64_t kNoRequest = ~uint64_t{0};

// The parent's ends of a started worker.
struct WorkerProcess {
  pid_t pid = -1;
  int to_fd = -1;    // the request pipe, non-blocking
  int from_fd = -1;  // the answer pipe, non-blocking
};

// Forks a worker that groups with `plugin` (open and prepared), takes its batches from and
// leaves its answers in `slots`, and writes the number of the request it is grouping to
// `*current_request` (both memory shared with the parent). The worker
// holds only its own pipe ends: `close_in_worker` are the parent's descriptors it must not
// keep (other workers' pipes, the output file). With `count_summary` it counts its share and
// sends it at the end. With a `shaper` (may be null) it answers with what its own copy of the
// shaper makes of each answer, which then does the counting. False with `*error` set when a
// pipe or the process cannot be made.
// REQUIRES: the calling process is single-threaded.
bool StartWorker(const PluginLibrary& plugin, WorkerSlots slots, uint64_t* current_request,
                 bool count_summary, AnswerShaper* shaper,
                 const std::vector<int>& close_in_worker, WorkerProcess* worker,
                 std::string* error);

// "was killed by signal 6 (Aborted)", "exited with status 3": how a worker ended, from its
// wait status.
std::string DescribeWorkerEnd(int status);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_POOL_WORKER_H_
