#include "worker_pool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tessel::tools {

namespace {

// Parent to worker: a batch header, then `bytes` bytes holding `count` lines, each ended by a
// line feed (lines never hold one, so the worker splits on it).
struct BatchHeader {
  uint64_t first_seq;
  uint32_t count;
  uint32_t bytes;
};

// Worker to parent: a message header, then `length` bytes.
struct MessageHeader {
  uint32_t kind;
  uint32_t length;
};
// Answer lines of the oldest unanswered batch; more follow.
constexpr uint32_t kAnswerPart = 'A';
// The last answer lines of that batch; the batch is answered.
constexpr uint32_t kAnswerEnd = 'E';
// The worker's RunSummary, encoded; sent once, after the parent closed the request pipe.
constexpr uint32_t kSummary = 'S';

// A worker sends its answers in parts of about this size, so that no message grows with the
// batch and the parent sees progress within a batch.
constexpr std::size_t kAnswerPartBytes = std::size_t{1} << 20;
// Shared slots are a cache line apart, so that workers do not slow each other down.
constexpr std::size_t kSlotStride = 64 / sizeof(uint64_t);
constexpr uint64_t kNoLine = ~uint64_t{0};
// Exit status of a worker that received something it cannot read: a fault of the parent.
constexpr int kProtocolFault = 70;

std::string Reason(int error_number) { return std::strerror(error_number); }

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Blocking I/O for the worker side. ReadFull returns the bytes read: short only at the end.
std::size_t ReadFull(int fd, void* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

bool WriteFull(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SendMessage(int fd, uint32_t kind, const std::string& payload) {
  MessageHeader header{kind, static_cast<uint32_t>(payload.size())};
  // The parent has gone (or failed): nothing is left to answer for.
  if (!WriteFull(fd, &header, sizeof(header)) || !WriteFull(fd, payload.data(), payload.size())) {
    _exit(kProtocolFault);
  }
}

// The whole life of a worker: group each batch it is sent, in order, and answer it; at the
// end of its request pipe, send its counts and leave. It never returns, and leaves with _exit
// so that nothing of the parent's (buffers, atexit handlers) runs twice.
[[noreturn]] void ServeAsWorker(const PluginLibrary& plugin, int in_fd, int out_fd,
                                uint64_t* current_line, bool count_summary) {
  RunSummary summary;
  std::vector<char> answer(64 * 1024);
  std::string text;
  std::string out;
  for (;;) {
    BatchHeader header;
    std::size_t got = ReadFull(in_fd, &header, sizeof(header));
    if (got == 0) break;
    if (got != sizeof(header)) _exit(kProtocolFault);
    text.resize(header.bytes);
    if (ReadFull(in_fd, text.data(), text.size()) != text.size()) _exit(kProtocolFault);
    char* line = text.data();
    char* end = line + text.size();
    for (uint32_t i = 0; i < header.count; ++i) {
      char* newline = static_cast<char*>(std::memchr(line, '\n', end - line));
      if (!newline) _exit(kProtocolFault);
      *newline = '\0';  // the plug-in reads a NUL-terminated text
      __atomic_store_n(current_line, header.first_seq + i, __ATOMIC_RELAXED);
      std::size_t length = plugin.CallGrowing(answer, [&](char* data, std::size_t capacity) {
        return plugin.Process(0, line, data, capacity);
      });
      out.append(answer.data(), length);
      out.push_back('\n');
      if (count_summary) {
        summary.Add(std::string_view(line, newline - line),
                    std::string_view(answer.data(), length));
      }
      line = newline + 1;
      if (out.size() >= kAnswerPartBytes && i + 1 < header.count) {
        SendMessage(out_fd, kAnswerPart, out);
        out.clear();
      }
    }
    SendMessage(out_fd, kAnswerEnd, out);
    out.clear();
  }
  if (count_summary) SendMessage(out_fd, kSummary, summary.Encode());
  _exit(0);
}

std::string DescribeStatus(int status) {
  if (WIFSIGNALED(status)) {
    int signal_number = WTERMSIG(status);
    const char* name = strsignal(signal_number);
    return "was killed by signal " + std::to_string(signal_number) +
           (name ? std::string(" (") + name + ")" : std::string());
  }
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "stopped";
}

}  // namespace

struct WorkerPool::Batch {
  // Where a run of consecutive lines came from: the batch's line `first` onwards is line
  // `line` onwards of input `input`. A new run starts where the input changes.
  struct Origin {
    uint32_t first;
    int input;
    int64_t line;
  };

  uint64_t first_seq = 0;
  uint32_t count = 0;
  uint64_t end_bytes = 0;  // input bytes consumed up to the end of this batch
  BatchHeader header{};
  std::string text;  // the lines, each ended by a line feed; dropped once sent
  std::vector<Origin> origins;
  std::string answers;  // the answer lines, each ended by a line feed
  bool answered = false;

  // Ready for reuse, keeping the room of its texts: fresh large buffers for every batch would
  // cost a page fault for every page of them.
  void Clear() {
    count = 0;
    end_bytes = 0;
    text.clear();
    origins.clear();
    answers.clear();
    answered = false;
  }
};

struct WorkerPool::Worker {
  pid_t pid = -1;
  int to_fd = -1;    // the parent's end of the request pipe
  int from_fd = -1;  // the parent's end of the answer pipe
  uint64_t* current_line = nullptr;
  // Batches sent or queued to this worker and not yet answered, oldest first. The front ones
  // may still have request bytes to send: `sent` counts those of the first unsent batch.
  std::deque<Batch*> pending;
  std::size_t unsent_index = 0;  // index in `pending` of the first batch not wholly sent
  std::size_t sent = 0;          // bytes of that batch (header, then text) already sent
  std::string received;
  std::size_t taken = 0;  // bytes of `received` already filed
  bool summary_received = false;
  bool closed = false;  // the answer pipe has reached its end
  bool reaped = false;
  int status = 0;
};

WorkerPool::WorkerPool(const PluginLibrary& plugin, int jobs, bool count_summary)
    : plugin_(plugin), jobs_(std::max(1, jobs)), count_summary_(count_summary) {}

WorkerPool::~WorkerPool() {
  StopAll();
  for (auto& worker : workers_) {
    if (worker->to_fd >= 0) close(worker->to_fd);
    if (worker->from_fd >= 0) close(worker->from_fd);
  }
  if (current_lines_) munmap(current_lines_, current_lines_bytes_);
}

void WorkerPool::StopAll() {
  for (auto& worker : workers_) {
    if (worker->pid > 0 && !worker->reaped) {
      kill(worker->pid, SIGKILL);
      waitpid(worker->pid, &worker->status, 0);
      worker->reaped = true;
    }
  }
}

bool WorkerPool::Start(const std::vector<int>& close_in_workers, std::string* error) {
  current_lines_bytes_ = static_cast<std::size_t>(jobs_) * kSlotStride * sizeof(uint64_t);
  void* shared = mmap(nullptr, current_lines_bytes_, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    *error = "cannot share memory with the workers: " + Reason(errno);
    return false;
  }
  current_lines_ = static_cast<uint64_t*>(shared);
  std::fflush(nullptr);  // nothing buffered may be written twice by a worker
  pid_t parent = getpid();
  for (int i = 0; i < jobs_; ++i) {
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
    uint64_t* slot = current_lines_ + static_cast<std::size_t>(i) * kSlotStride;
    *slot = kNoLine;
    pid_t pid = fork();
    if (pid < 0) {
      *error = "cannot start the workers: " + Reason(errno);
      for (int fd : {requests[0], requests[1], answers[0], answers[1]}) close(fd);
      return false;
    }
    if (pid == 0) {
      // A worker holds only its own two pipe ends: were it to keep another worker's request
      // pipe open, that worker would never see the end of its input.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(kProtocolFault);
      signal(SIGPIPE, SIG_DFL);
      for (auto& other : workers_) {
        close(other->to_fd);
        close(other->from_fd);
      }
      for (int fd : close_in_workers) {
        if (fd > STDERR_FILENO) close(fd);
      }
      close(requests[1]);
      close(answers[0]);
      // Standard input and output belong to the parent's stream of lines and answers.
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        if (null_fd > STDERR_FILENO) close(null_fd);
      }
      ServeAsWorker(plugin_, requests[0], answers[1], slot, count_summary_);
    }
    close(requests[0]);
    close(answers[1]);
    // Room for a whole batch in each pipe means fewer wake-ups on both sides; where the
    // system refuses, the default size only costs some speed.
    fcntl(requests[1], F_SETPIPE_SZ, static_cast<int>(kBatchBytes));
    fcntl(answers[0], F_SETPIPE_SZ, static_cast<int>(kBatchBytes));
    auto worker = std::make_unique<Worker>();
    worker->pid = pid;
    worker->to_fd = requests[1];
    worker->from_fd = answers[0];
    worker->current_line = slot;
    if (!SetNonBlocking(worker->to_fd) || !SetNonBlocking(worker->from_fd)) {
      *error = "cannot start the workers: " + Reason(errno);
      workers_.push_back(std::move(worker));
      return false;
    }
    workers_.push_back(std::move(worker));
  }
  return true;
}

bool WorkerPool::ReadBatch(LineSource* source, Batch* batch, std::string* error) {
  batch->first_seq = next_seq_;
  int last_input = -1;
  int64_t last_line = 0;
  std::string_view line;
  while (batch->count < kBatchLines && batch->text.size() < kBatchBytes) {
    LineSource::Status status = source->Next(&line);
    if (status == LineSource::Status::kError) {
      *error = source->error();
      return false;
    }
    if (status == LineSource::Status::kEnd) break;
    if (source->input_index() != last_input || source->line_number() != last_line + 1) {
      batch->origins.push_back({batch->count, source->input_index(), source->line_number()});
    }
    last_input = source->input_index();
    last_line = source->line_number();
    batch->text.append(line);
    batch->text.push_back('\n');
    ++batch->count;
  }
  next_seq_ += batch->count;
  batch->end_bytes = source->bytes_consumed();
  batch->header = BatchHeader{batch->first_seq, batch->count,
                              static_cast<uint32_t>(batch->text.size())};
  return true;
}

WorkerPool::Worker* WorkerPool::LeastBusyWorker() {
  Worker* best = nullptr;
  for (auto& worker : workers_) {
    if (worker->closed || worker->pending.size() >= 2) continue;
    if (!best || worker->pending.size() < best->pending.size()) best = worker.get();
  }
  return best;
}

bool WorkerPool::SendQueued(Worker* worker, std::string* error) {
  while (worker->unsent_index < worker->pending.size()) {
    Batch* batch = worker->pending[worker->unsent_index];
    const std::size_t header_size = sizeof(BatchHeader);
    const char* data;
    std::size_t left;
    if (worker->sent < header_size) {
      data = reinterpret_cast<const char*>(&batch->header) + worker->sent;
      left = header_size - worker->sent;
    } else {
      data = batch->text.data() + (worker->sent - header_size);
      left = batch->text.size() - (worker->sent - header_size);
    }
    if (left > 0) {
      ssize_t n = write(worker->to_fd, data, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        // EPIPE: the worker has gone; its answer pipe tells how, so only stop sending.
        if (errno == EPIPE) return true;
        *error = "cannot send lines to a worker: " + Reason(errno);
        return false;
      }
      worker->sent += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < left) continue;
    }
    if (worker->sent >= header_size + batch->text.size()) {
      ++worker->unsent_index;
      worker->sent = 0;
    }
  }
  return true;
}

bool WorkerPool::FileMessages(Worker* worker, RunSummary* summary, std::string* error) {
  for (;;) {
    std::size_t available = worker->received.size() - worker->taken;
    if (available < sizeof(MessageHeader)) break;
    MessageHeader header;
    std::memcpy(&header, worker->received.data() + worker->taken, sizeof(header));
    if (available < sizeof(header) + header.length) break;
    std::string_view payload(worker->received.data() + worker->taken + sizeof(header),
                             header.length);
    if (header.kind == kAnswerPart || header.kind == kAnswerEnd) {
      if (worker->pending.empty() || worker->unsent_index == 0) {
        *error = "a worker answered lines it was not sent";
        return false;
      }
      Batch* batch = worker->pending.front();
      batch->answers.append(payload);
      if (header.kind == kAnswerEnd) {
        batch->answered = true;
        worker->pending.pop_front();
        --worker->unsent_index;
      }
    } else if (header.kind == kSummary) {
      RunSummary part;
      if (!part.Decode(payload)) {
        *error = "a worker sent counts that cannot be read";
        return false;
      }
      if (summary) summary->Merge(part);
      worker->summary_received = true;
    } else {
      *error = "a worker sent a message that cannot be read";
      return false;
    }
    worker->taken += sizeof(header) + header.length;
  }
  // Filed bytes are dropped now and then rather than after every message.
  if (worker->taken == worker->received.size()) {
    worker->received.clear();
    worker->taken = 0;
  } else if (worker->taken > (std::size_t{1} << 20)) {
    worker->received.erase(0, worker->taken);
    worker->taken = 0;
  }
  return true;
}

bool WorkerPool::Receive(Worker* worker, RunSummary* summary, std::string* error) {
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = read(worker->from_fd, chunk, sizeof(chunk));
    if (n > 0) {
      worker->received.append(chunk, static_cast<std::size_t>(n));
      if (worker->received.size() - worker->taken >= sizeof(chunk) * 4 &&
          !FileMessages(worker, summary, error)) {
        return false;
      }
      continue;
    }
    if (n == 0) {
      worker->closed = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    *error = "cannot read a worker's answers: " + Reason(errno);
    return false;
  }
  return FileMessages(worker, summary, error);
}

std::string WorkerPool::DescribeLoss(const Worker& worker, int status,
                                     const LineSource& source) const {
  std::string text = "a grouping worker (process " + std::to_string(worker.pid) + ") " +
                     DescribeStatus(status);
  auto where = [&source](const Batch& batch, uint64_t seq) {
    uint32_t index = static_cast<uint32_t>(seq - batch.first_seq);
    const Batch::Origin* origin = &batch.origins.front();
    for (const Batch::Origin& run : batch.origins) {
      if (run.first <= index) origin = &run;
    }
    return source.InputName(origin->input) + " line " +
           std::to_string(origin->line + (index - origin->first));
  };
  uint64_t seq = __atomic_load_n(worker.current_line, __ATOMIC_RELAXED);
  for (const Batch* batch : worker.pending) {
    if (seq != kNoLine && seq >= batch->first_seq && seq < batch->first_seq + batch->count) {
      return text + " while grouping " + where(*batch, seq);
    }
  }
  if (!worker.pending.empty()) {
    const Batch& batch = *worker.pending.front();
    return text + " before grouping " + where(batch, batch.first_seq);
  }
  return text;
}

bool WorkerPool::Run(LineSource* source, AnswerWriter* out, ProgressMeter* progress,
                     RunSummary* summary, std::string* error) {
  std::deque<std::unique_ptr<Batch>> in_flight;  // in input order
  std::vector<std::unique_ptr<Batch>> spare;      // written batches, for reuse
  const std::size_t max_in_flight = 2 * workers_.size();
  bool input_done = false;
  uint64_t records_written = 0;
  std::vector<pollfd> polls;
  std::vector<Worker*> polled;

  for (;;) {
    // Write whatever is answered at the head of the input order first: that frees room under
    // the bound for the batches dealt out next, before the loop waits on the workers.
    while (!in_flight.empty() && in_flight.front()->answered) {
      const Batch& batch = *in_flight.front();
      if (!out->Write(batch.answers)) {
        *error = out->error();
        return false;
      }
      records_written += batch.count;
      progress->Tick(records_written, batch.end_bytes);
      spare.push_back(std::move(in_flight.front()));
      spare.back()->Clear();
      in_flight.pop_front();
    }
    // Read and deal out as much as the bound allows.
    while (!input_done && in_flight.size() < max_in_flight) {
      Worker* worker = LeastBusyWorker();
      if (!worker) break;
      std::unique_ptr<Batch> batch;
      if (spare.empty()) {
        batch = std::make_unique<Batch>();
      } else {
        batch = std::move(spare.back());
        spare.pop_back();
      }
      if (!ReadBatch(source, batch.get(), error)) return false;
      if (batch->count == 0) {
        input_done = true;
        break;
      }
      worker->pending.push_back(batch.get());
      in_flight.push_back(std::move(batch));
      if (!SendQueued(worker, error)) return false;
    }
    if (input_done && in_flight.empty()) break;

    polls.clear();
    polled.clear();
    for (auto& worker : workers_) {
      if (worker->closed) continue;
      polls.push_back({worker->from_fd, POLLIN, 0});
      polled.push_back(worker.get());
      if (worker->unsent_index < worker->pending.size()) {
        polls.push_back({worker->to_fd, POLLOUT, 0});
        polled.push_back(worker.get());
      }
    }
    if (polls.empty()) {
      *error = "every grouping worker has stopped";
      return false;
    }
    int ready = poll(polls.data(), polls.size(), 250);
    if (ready < 0 && errno != EINTR) {
      *error = "cannot wait for the workers: " + Reason(errno);
      return false;
    }
    if (ready <= 0) {
      progress->Tick(records_written, in_flight.empty() ? source->bytes_consumed()
                                                          : in_flight.front()->end_bytes);
      continue;
    }
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      Worker* worker = polled[i];
      if (polls[i].fd == worker->to_fd) {
        if (!SendQueued(worker, error)) return false;
        continue;
      }
      if (!Receive(worker, summary, error)) return false;
      if (worker->closed) {
        // Its answers ended before its work did: it has died.
        waitpid(worker->pid, &worker->status, 0);
        worker->reaped = true;
        // Said so that a rerun can start where the output stops.
        *error = DescribeLoss(*worker, worker->status, *source) + "; the output holds the " +
                 "answers to the first " + std::to_string(records_written) + " lines";
        return false;
      }
    }
  }
  return Finish(summary, *source, error);
}

bool WorkerPool::Finish(RunSummary* summary, const LineSource& source, std::string* error) {
  // The end of its request pipe tells a worker to send its counts and leave.
  for (auto& worker : workers_) {
    close(worker->to_fd);
    worker->to_fd = -1;
  }
  std::vector<pollfd> polls;
  std::vector<Worker*> polled;
  for (;;) {
    polls.clear();
    polled.clear();
    for (auto& worker : workers_) {
      if (worker->closed) continue;
      polls.push_back({worker->from_fd, POLLIN, 0});
      polled.push_back(worker.get());
    }
    if (polls.empty()) break;
    if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR) {
      *error = "cannot wait for the workers: " + Reason(errno);
      return false;
    }
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents != 0 && !Receive(polled[i], summary, error)) return false;
    }
  }
  for (auto& worker : workers_) {
    waitpid(worker->pid, &worker->status, 0);
    worker->reaped = true;
    bool clean = WIFEXITED(worker->status) && WEXITSTATUS(worker->status) == 0;
    if (!clean || (count_summary_ && !worker->summary_received)) {
      *error = DescribeLoss(*worker, worker->status, source) + " after its last line";
      return false;
    }
  }
  return true;
}

}  // namespace tessel::tools
