#include "pool_worker.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pool_protocol.h"
#include "raw_buffer.h"
#include "request_answer.h"
#include "run_summary.h"
#include "summary_codec.h"

namespace tessel::tools {

namespace {

// Exit status of a worker that received something it cannot read: a fault of the parent.
constexpr int kProtocolFault = 70;

// Room for a whole batch in each pipe, for requests or answers too large for the slots, means
// fewer wake-ups on both sides.
constexpr int kPipeBytes = 256 << 10;

std::string Reason(int error_number) { return std::strerror(error_number); }

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void SendMessage(int fd, uint32_t kind, std::string_view payload) {
  MessageHeader header{kind, static_cast<uint32_t>(payload.size())};
  // The parent has gone (or failed): nothing is left to answer for.
  if (!WriteFull(fd, &header, sizeof(header)) || !WriteFull(fd, payload.data(), payload.size())) {
    _exit(kProtocolFault);
  }
}

// Where a batch's answers go: the slot's answer area while they fit, then, for the whole rest
// of the batch, the pipe (what the area held goes first).
class BatchAnswers {
 public:
  BatchAnswers(int out_fd, char* area) : out_fd_(out_fd), area_(area) {}

  void Add(std::string_view bytes) {
    if (!in_the_pipe_ && used_ + bytes.size() <= kSlotAnswerBytes) {
      std::memcpy(area_ + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    if (!in_the_pipe_) {
      in_the_pipe_ = true;
      out_.assign(area_, used_);
    }
    Queue(bytes);
  }

  void End() {
    if (in_the_pipe_) {
      SendMessage(out_fd_, kAnswerEnd, out_);
      return;
    }
    uint32_t length = static_cast<uint32_t>(used_);
    SendMessage(out_fd_, kAnswerInSlot,
                std::string_view(reinterpret_cast<const char*>(&length), sizeof(length)));
  }

 private:
  // Sends a part whenever a whole part's worth is there, so that a long answer goes out as it
  // is copied and neither side ever holds it twice.
  void Queue(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t room = kAnswerPartBytes - std::min(out_.size(), kAnswerPartBytes);
      const std::size_t take = std::min(bytes.size(), room);
      out_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (out_.size() >= kAnswerPartBytes) {
        SendMessage(out_fd_, kAnswerPart, out_);
        out_.clear();
      }
    }
  }

  int out_fd_;
  char* area_;
  std::size_t used_ = 0;
  bool in_the_pipe_ = false;
  std::string out_;
};

// The next request of a batch at `*at`, before `end`: its context and its text, which is
// followed by a NUL. False for bytes that are not a request: a fault of the parent.
bool TakeRequest(const char** at, const char* end, std::string_view* context,
                 std::string_view* request) {
  RequestHead head;
  if (static_cast<std::size_t>(end - *at) < sizeof(head)) return false;
  std::memcpy(&head, *at, sizeof(head));
  const std::size_t need = RequestEntryBytes(head.context_bytes, head.request_bytes);
  if (static_cast<std::size_t>(end - *at) < need) return false;
  const char* text = *at + sizeof(head);
  *context = std::string_view(text, head.context_bytes);
  *request = std::string_view(text + head.context_bytes, head.request_bytes);
  if (request->data()[request->size()] != '\0') return false;
  *at += need;
  return true;
}

// Groups each batch it is sent and answers it; at the end of its request pipe, sends its counts
// and leaves. It never returns, and leaves with _exit so that nothing of the parent's (buffers,
// atexit handlers) runs twice.
[[noreturn]] void ServeAsWorker(const PluginLibrary& plugin, WorkerSlots slots, int in_fd,
                                int out_fd, uint64_t* current_request, bool count_summary,
                                AnswerShaper* shaper) {
  RunSummary summary;
  RunSummary* counts = count_summary ? &summary : nullptr;
  RawBuffer answer;
  std::string text;    // requests that came through the pipe
  std::string shaped;  // what the shaper made of one answer
  for (;;) {
    BatchHeader header;
    std::size_t got = ReadFull(in_fd, &header, sizeof(header));
    if (got == 0) break;
    if (got != sizeof(header) || header.slot >= kSlotsPerWorker) _exit(kProtocolFault);
    const char* at;
    if (header.in_the_pipe) {
      text.resize(header.bytes);
      if (ReadFull(in_fd, text.data(), text.size()) != text.size()) _exit(kProtocolFault);
      at = text.data();
    } else {
      if (header.bytes > kSlotRequestBytes) _exit(kProtocolFault);
      at = slots.requests(header.slot);
    }
    const char* end = at + header.bytes;
    BatchAnswers answers(out_fd, slots.answers(header.slot));
    for (uint32_t i = 0; i < header.count; ++i) {
      std::string_view context, request;
      if (!TakeRequest(&at, end, &context, &request)) _exit(kProtocolFault);
      __atomic_store_n(current_request, header.first_seq + i, __ATOMIC_RELAXED);
      if (shaper) request = shaper->Request(context, request);
      std::size_t length = AnswerRequest(plugin, request, &answer);
      const std::string_view answered(answer.data(), length);
      if (shaper) {
        shaped.clear();
        shaper->Shape(context, request, answered, &shaped, counts);
        answers.Add(shaped);
        continue;
      }
      // The answer's NUL becomes its line feed, so the line is copied once.
      answer.data()[length] = '\n';
      answers.Add(std::string_view(answer.data(), length + 1));
      if (counts) counts->Add(request, answered);
    }
    answers.End();
  }
  if (count_summary) SendMessage(out_fd, kSummary, EncodeSummary(summary));
  _exit(0);
}

// In the new worker: keep only its own pipe ends, then serve.
[[noreturn]] void BecomeWorker(const PluginLibrary& plugin, WorkerSlots slots, pid_t parent,
                               int requests, int answers, const std::vector<int>& close_in_worker,
                               uint64_t* current_request, bool count_summary,
                               AnswerShaper* shaper) {
  // Were it to keep another worker's request pipe open, that worker would never see the end
  // of its input; and a parent that dies must take its workers with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kProtocolFault);
  signal(SIGPIPE, SIG_DFL);
  for (int fd : close_in_worker) {
    if (fd > STDERR_FILENO) close(fd);
  }
  // Standard input and output belong to the parent's stream of requests and answers.
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  ServeAsWorker(plugin, slots, requests, answers, current_request, count_summary, shaper);
}

}  // namespace

bool StartWorker(const PluginLibrary& plugin, WorkerSlots slots, uint64_t* current_request,
                 bool count_summary, AnswerShaper* shaper,
                 const std::vector<int>& close_in_worker, WorkerProcess* worker,
                 std::string* error) {
  int requests[2];
  int answers[2];
  if (pipe(requests) != 0) {
    *error = "cannot start the workers: " + Reason(errno);
    return false;
  }
  if (pipe(answers) != 0) {
    *error = "cannot start the workers: " + Reason(errno);
    close(requests[0]);
    close(requests[1]);
    return false;
  }
  *current_request = kNoRequest;
  std::fflush(nullptr);  // nothing buffered may be written twice by a worker
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *error = "cannot start the workers: " + Reason(errno);
    for (int fd : {requests[0], requests[1], answers[0], answers[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    std::vector<int> others = close_in_worker;
    others.push_back(requests[1]);
    others.push_back(answers[0]);
    BecomeWorker(plugin, slots, parent, requests[0], answers[1], others, current_request,
                 count_summary, shaper);
  }
  close(requests[0]);
  close(answers[1]);
  // Where the system refuses a larger pipe, the default size only costs some speed.
  fcntl(requests[1], F_SETPIPE_SZ, kPipeBytes);
  fcntl(answers[0], F_SETPIPE_SZ, kPipeBytes);
  worker->pid = pid;
  worker->to_fd = requests[1];
  worker->from_fd = answers[0];
  if (!SetNonBlocking(worker->to_fd) || !SetNonBlocking(worker->from_fd)) {
    *error = "cannot start the workers: " + Reason(errno);
    return false;
  }
  return true;
}

std::string DescribeWorkerEnd(int status) {
  if (WIFSIGNALED(status)) {
    int signal_number = WTERMSIG(status);
    const char* name = strsignal(signal_number);
    return "was killed by signal " + std::to_string(signal_number) +
           (name ? std::string(" (") + name + ")" : std::string());
  }
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "stopped";
}

}  // namespace tessel::tools
