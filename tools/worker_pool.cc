#include "worker_pool.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "pool_protocol.h"
#include "pool_worker.h"
#include "summary_codec.h"

namespace tessel::tools {

namespace {

// The workers' shared request numbers are a cache line apart, so that workers do not slow
// each other down.
constexpr std::size_t kCurrentRequestStride = 64 / sizeof(uint64_t);

std::string Reason(int error_number) { return std::strerror(error_number); }

}  // namespace

struct WorkerPool::Batch {
  // Where a run of consecutive requests came from: the batch's request `first` onwards is at
  // `position` onwards, one number further each. A new run starts where the numbers jump (a new
  // input, or a source whose requests span several lines).
  struct Origin {
    uint32_t first;
    SourcePosition position;
  };

  uint64_t first_seq = 0;
  uint32_t count = 0;
  uint64_t end_bytes = 0;  // input bytes consumed up to the end of this batch
  Worker* worker = nullptr;
  uint32_t slot = 0;  // the worker's slot that holds its requests and answers
  BatchHeader header{};
  // The one request too large for a slot goes through the pipe after the header: `text`
  // (its RequestHead and context), then `request`, the source's own text, then a NUL.
  std::string text;
  std::string_view request;
  std::vector<Origin> origins;
  std::string answers;           // answer lines that came through the pipe
  uint32_t answers_in_slot = 0;  // then this many bytes of answer lines in the slot
  bool answered = false;

  // Ready for reuse, keeping the room of its texts.
  void Clear() {
    count = 0;
    end_bytes = 0;
    worker = nullptr;
    text.clear();
    request = {};
    origins.clear();
    answers.clear();
    answers_in_slot = 0;
    answered = false;
  }
};

struct WorkerPool::Worker : WorkerProcess {
  uint64_t* current_request = nullptr;
  WorkerSlots slots;
  // A slot is busy from the reading of its batch until its answers are written.
  bool slot_busy[kSlotsPerWorker] = {};
  // Batches sent or queued to this worker and not yet answered, oldest first. The front ones
  // may still have request bytes to send: `sent` counts those of the first unsent batch.
  std::deque<Batch*> pending;
  std::size_t unsent_index = 0;  // index in `pending` of the first batch not wholly sent
  std::size_t sent = 0;          // bytes of that batch (header, then text) already sent
  MessageBuffer received;
  bool summary_received = false;
  bool closed = false;  // the answer pipe has reached its end
  bool reaped = false;
  int status = 0;
};

WorkerPool::WorkerPool(const PluginLibrary& plugin, int jobs, bool count_summary,
                       AnswerShaper* shaper)
    : plugin_(plugin), jobs_(std::max(1, jobs)), count_summary_(count_summary), shaper_(shaper) {}

WorkerPool::~WorkerPool() {
  StopAll();
  for (auto& worker : workers_) {
    if (worker->to_fd >= 0) close(worker->to_fd);
    if (worker->from_fd >= 0) close(worker->from_fd);
  }
  if (current_requests_) munmap(current_requests_, current_requests_bytes_);
  if (slots_) munmap(slots_, slots_bytes_);
  if (sigpipe_set_) sigaction(SIGPIPE, &sigpipe_before_, nullptr);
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
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigpipe_set_ = sigaction(SIGPIPE, &ignore, &sigpipe_before_) == 0;
  current_requests_bytes_ =
      static_cast<std::size_t>(jobs_) * kCurrentRequestStride * sizeof(uint64_t);
  void* shared = mmap(nullptr, current_requests_bytes_, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    *error = "cannot share memory with the workers: " + Reason(errno);
    return false;
  }
  current_requests_ = static_cast<uint64_t*>(shared);
  // A slot's pages are made only when first written, so room that batches leave unused costs
  // no memory.
  slots_bytes_ = static_cast<std::size_t>(jobs_) * kSlotsPerWorker * kSlotBytes;
  shared = mmap(nullptr, slots_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    *error = "cannot share memory with the workers: " + Reason(errno);
    return false;
  }
  slots_ = static_cast<char*>(shared);
  std::vector<int> close_in_worker = close_in_workers;
  for (int i = 0; i < jobs_; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->current_request =
        current_requests_ + static_cast<std::size_t>(i) * kCurrentRequestStride;
    worker->slots =
        WorkerSlots(slots_ + static_cast<std::size_t>(i) * kSlotsPerWorker * kSlotBytes);
    bool started = StartWorker(plugin_, worker->slots, worker->current_request, count_summary_,
                               shaper_, close_in_worker, worker.get(), error);
    // A worker that was forked is kept, whatever failed after, so that it is reaped.
    if (worker->pid > 0) {
      close_in_worker.push_back(worker->to_fd);
      close_in_worker.push_back(worker->from_fd);
      workers_.push_back(std::move(worker));
    }
    if (!started) return false;
  }
  return true;
}

bool WorkerPool::ReadBatch(RequestSource* source, Worker* worker, Batch* batch,
                           std::string* error) {
  batch->first_seq = next_seq_;
  batch->worker = worker;
  batch->slot = 0;
  while (worker->slot_busy[batch->slot]) ++batch->slot;
  char* area = worker->slots.requests(batch->slot);
  std::size_t used = 0;
  bool in_the_pipe = false;
  SourcePosition last;
  // False when `request` does not fit after what the batch holds; a request too large for
  // any slot goes alone, through the pipe, from where the source holds it.
  // Inlined into the loop that reads, since it runs once a request.
  auto add = [&](std::string_view request, std::string_view context,
                 SourcePosition position) __attribute__((always_inline)) {
    const std::size_t need = RequestEntryBytes(context.size(), request.size());
    if (batch->count > 0 && used + need > kSlotRequestBytes) return false;
    const RequestHead head{static_cast<uint32_t>(context.size()),
                           static_cast<uint32_t>(request.size())};
    if (need > kSlotRequestBytes) {
      batch->text.assign(reinterpret_cast<const char*>(&head), sizeof(head));
      batch->text.append(context);
      batch->request = request;
      pinned_ = batch;
      in_the_pipe = true;
    } else {
      char* at = area + used;
      std::memcpy(at, &head, sizeof(head));
      at += sizeof(head);
      if (!context.empty()) std::memcpy(at, context.data(), context.size());
      at += context.size();
      std::memcpy(at, request.data(), request.size());
      at[request.size()] = '\0';
    }
    used += need;
    if (batch->origins.empty() || position.input != last.input ||
        position.number != last.number + 1) {
      batch->origins.push_back({batch->count, position});
    }
    last = position;
    ++batch->count;
    return true;
  };
  batch->end_bytes = source->bytes_consumed();
  if (carry_.held) {
    add(carry_.text, carry_.context, carry_.position);
    batch->end_bytes = carry_.end_bytes;
    carry_.held = false;
  }
  const uint64_t round = batches_read_++ / static_cast<uint64_t>(jobs_);
  const uint32_t most_lines = round >= 3 ? kMostBatchLines : kFirstBatchLines << round;
  std::string_view request;
  while (!in_the_pipe && batch->count < most_lines && used < kBatchBytes) {
    RequestSource::Status status = source->Next(&request, error);
    if (status == RequestSource::Status::kError) return false;
    if (status == RequestSource::Status::kEnd) break;
    if (!add(request, source->context(), source->position())) {
      // The request waits for the next batch, which takes it before the source is read again.
      carry_.text = request;
      carry_.context = source->context();
      carry_.position = source->position();
      carry_.end_bytes = source->bytes_consumed();
      carry_.held = true;
      break;
    }
    batch->end_bytes = source->bytes_consumed();
  }
  next_seq_ += batch->count;
  batch->header = BatchHeader{batch->first_seq, batch->count, static_cast<uint32_t>(used),
                              batch->slot, in_the_pipe ? 1u : 0u};
  if (batch->count > 0) worker->slot_busy[batch->slot] = true;
  return true;
}

WorkerPool::Worker* WorkerPool::LeastBusyWorker() {
  Worker* best = nullptr;
  for (auto& worker : workers_) {
    if (worker->closed || worker->pending.size() >= 2) continue;
    if (std::find(std::begin(worker->slot_busy), std::end(worker->slot_busy), false) ==
        std::end(worker->slot_busy)) {
      continue;
    }
    if (!best || worker->pending.size() < best->pending.size()) best = worker.get();
  }
  return best;
}

bool WorkerPool::SourcePinned() const { return pinned_ != nullptr; }

bool WorkerPool::SendQueued(Worker* worker, std::string* error) {
  static const char kNul = '\0';
  while (worker->unsent_index < worker->pending.size()) {
    Batch* batch = worker->pending[worker->unsent_index];
    // What goes through the pipe, one piece after another: the header, then for a request too
    // large for the slot its head and context, the request and its NUL.
    const std::string_view header(reinterpret_cast<const char*>(&batch->header),
                                  sizeof(BatchHeader));
    const bool piped = batch->header.in_the_pipe != 0;
    const std::string_view pieces[4] = {header, piped ? batch->text : std::string_view(),
                                        piped ? batch->request : std::string_view(),
                                        piped ? std::string_view(&kNul, 1) : std::string_view()};
    std::size_t skip = worker->sent;
    std::string_view piece;
    for (const std::string_view& candidate : pieces) {
      if (skip < candidate.size()) {
        piece = candidate.substr(skip);
        break;
      }
      skip -= candidate.size();
    }
    if (!piece.empty()) {
      ssize_t n = write(worker->to_fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        // EPIPE: the worker has gone; its answer pipe tells how, so only stop sending.
        if (errno == EPIPE) return true;
        *error = "cannot send lines to a worker: " + Reason(errno);
        return false;
      }
      worker->sent += static_cast<std::size_t>(n);
      continue;
    }
    // Every piece has gone.
    if (pinned_ == batch) pinned_ = nullptr;
    ++worker->unsent_index;
    worker->sent = 0;
  }
  return true;
}

bool WorkerPool::FileMessages(Worker* worker, RunSummary* summary, std::string* error) {
  MessageHeader header;
  std::string_view payload;
  while (worker->received.Next(&header, &payload)) {
    if (header.kind == kAnswerInSlot) {
      uint32_t length = 0;
      if (worker->pending.empty() || worker->unsent_index == 0 ||
          payload.size() != sizeof(length)) {
        *error = "a worker answered lines it was not sent";
        return false;
      }
      std::memcpy(&length, payload.data(), sizeof(length));
      if (length > kSlotAnswerBytes) {
        *error = "a worker sent a message that cannot be read";
        return false;
      }
      Batch* batch = worker->pending.front();
      batch->answers_in_slot = length;
      batch->answered = true;
      worker->pending.pop_front();
      --worker->unsent_index;
    } else if (header.kind == kAnswerPart || header.kind == kAnswerEnd) {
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
      std::string why;
      if (!DecodeSummary(payload, &part, &why)) {
        *error = "a worker sent counts that cannot be read";
        return false;
      }
      if (summary) summary->Merge(part);
      worker->summary_received = true;
    } else {
      *error = "a worker sent a message that cannot be read";
      return false;
    }
  }
  worker->received.Compact();
  return true;
}

bool WorkerPool::Receive(Worker* worker, RunSummary* summary, std::string* error) {
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = read(worker->from_fd, chunk, sizeof(chunk));
    if (n > 0) {
      worker->received.Append(chunk, static_cast<std::size_t>(n));
      if (worker->received.unread() >= sizeof(chunk) * 4 && !FileMessages(worker, summary, error)) {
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

std::string WorkerPool::DescribeLoss(const Worker& worker, const RequestSource& source) const {
  std::string text = "a grouping worker (process " + std::to_string(worker.pid) + ") " +
                     DescribeWorkerEnd(worker.status);
  auto where = [&source](const Batch& batch, uint64_t seq) {
    uint32_t index = static_cast<uint32_t>(seq - batch.first_seq);
    const Batch::Origin* origin = &batch.origins.front();
    for (const Batch::Origin& run : batch.origins) {
      if (run.first <= index) origin = &run;
    }
    SourcePosition position = origin->position;
    position.number += index - origin->first;
    return source.Describe(position);
  };
  uint64_t seq = __atomic_load_n(worker.current_request, __ATOMIC_RELAXED);
  for (const Batch* batch : worker.pending) {
    if (seq != kNoRequest && seq >= batch->first_seq && seq < batch->first_seq + batch->count) {
      return text + " while grouping " + where(*batch, seq);
    }
  }
  if (!worker.pending.empty()) {
    const Batch& batch = *worker.pending.front();
    return text + " before grouping " + where(batch, batch.first_seq);
  }
  return text;
}

bool WorkerPool::Run(RequestSource* source, AnswerSink* sink, ProgressMeter* progress,
                     RunSummary* summary, std::string* error) {
  std::deque<std::unique_ptr<Batch>> in_flight;  // in input order
  std::vector<std::unique_ptr<Batch>> spare;     // written batches, for reuse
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
      std::string_view in_slot(batch.worker->slots.answers(batch.slot), batch.answers_in_slot);
      // Without a shaper a batch's answers are its answer lines, one a request, all in one
      // place, so the sink is told how many it gets.
      if (!shaper_ && (batch.answers.empty() || in_slot.empty())) {
        const std::string_view lines = in_slot.empty() ? std::string_view(batch.answers) : in_slot;
        if (!lines.empty() && !sink->AcceptLines(lines, batch.count, error)) return false;
      } else {
        if (!batch.answers.empty() && !sink->Accept(batch.answers, error)) return false;
        if (!in_slot.empty() && !sink->Accept(in_slot, error)) return false;
      }
      batch.worker->slot_busy[batch.slot] = false;
      records_written += batch.count;
      progress->Tick(records_written, batch.end_bytes);
      spare.push_back(std::move(in_flight.front()));
      spare.back()->Clear();
      in_flight.pop_front();
    }
    // Read and deal out as much as the bound allows.
    while (!input_done && in_flight.size() < max_in_flight && !SourcePinned()) {
      Worker* worker = LeastBusyWorker();
      if (!worker) break;
      std::unique_ptr<Batch> batch;
      if (spare.empty()) {
        batch = std::make_unique<Batch>();
      } else {
        batch = std::move(spare.back());
        spare.pop_back();
      }
      if (!ReadBatch(source, worker, batch.get(), error)) return false;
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
      progress->Tick(records_written,
                     in_flight.empty() ? source->bytes_consumed() : in_flight.front()->end_bytes);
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
        *error = DescribeLoss(*worker, *source) + "; the output holds the " +
                 "answers to the first " + std::to_string(records_written) + " lines";
        return false;
      }
    }
  }
  return Finish(summary, *source, error);
}

bool WorkerPool::Finish(RunSummary* summary, const RequestSource& source, std::string* error) {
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
      *error = DescribeLoss(*worker, source) + " after its last line";
      return false;
    }
  }
  return true;
}

}  // namespace tessel::tools
