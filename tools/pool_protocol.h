// What the parent and a grouping worker say to each other. The bytes of requests and answers
// travel through memory the two share: each worker has kSlotsPerWorker slots, each an area for
// one batch's requests and one for its answers, so that neither side copies them through a
// pipe. The pipes carry only what tells the other side to go on. Parent to worker: a
// BatchHeader; its `count` requests, each a RequestHead, its context's bytes, its own bytes and
// a NUL (so that the worker hands it to the plug-in where it lies), are the first `bytes` bytes
// of the slot's request area, or follow the header in the pipe when one request is larger than
// the area. Worker to parent: messages, each a MessageHeader and `length` bytes: the end of its
// oldest unanswered batch, whose answers (answer lines, or what the run's AnswerShaper made of
// them) are in the slot's answer area, or, where they do not fit there, the answers themselves
// in parts (a part may end anywhere, so that a long answer is never one message), the last part
// marked as the end of the batch; and once, after the parent closed the request pipe, its
// encoded RunSummary. Both ends are one program on one machine, so the headers are native
// integers.
#ifndef TESSEL_TOOLS_POOL_PROTOCOL_H_
#define TESSEL_TOOLS_POOL_PROTOCOL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessel::tools {

struct BatchHeader {
  uint64_t first_seq;  // the run's number of the batch's first request, from 0
  uint32_t count;
  uint32_t bytes;
  uint32_t slot;         // the worker's slot the batch uses, below kSlotsPerWorker
  uint32_t in_the_pipe;  // 1: the requests follow in the pipe rather than in the slot
};

// Leads each request of a batch.
struct RequestHead {
  uint32_t context_bytes;
  uint32_t request_bytes;
};

// The room one request takes in a batch.
constexpr std::size_t RequestEntryBytes(std::size_t context_bytes, std::size_t request_bytes) {
  return sizeof(RequestHead) + context_bytes + request_bytes + 1;
}

struct MessageHeader {
  uint32_t kind;
  uint32_t length;
};

// The oldest unanswered batch is answered: its answer lines are the first N bytes of its
// slot's answer area, N the payload's one uint32_t.
constexpr uint32_t kAnswerInSlot = 'H';
// Answer lines of the oldest unanswered batch; more follow.
constexpr uint32_t kAnswerPart = 'A';
// The last answer lines of that batch; the batch is answered.
constexpr uint32_t kAnswerEnd = 'E';
// The worker's RunSummary, encoded (summary_codec.h).
constexpr uint32_t kSummary = 'S';

// A worker sends answers that do not fit in the slot in parts of about this size, so that no
// message grows with the batch and the parent sees progress within a batch.
constexpr std::size_t kAnswerPartBytes = std::size_t{1} << 20;

// Two slots let a worker group one batch while the next waits for it, and the parent write
// the one before. A batch's requests fill at most kSlotRequestBytes; answers are usually about
// as long as their requests, with room to spare.
constexpr uint32_t kSlotsPerWorker = 2;
constexpr std::size_t kSlotRequestBytes = std::size_t{256} << 10;
constexpr std::size_t kSlotAnswerBytes = std::size_t{384} << 10;
constexpr std::size_t kSlotBytes = kSlotRequestBytes + kSlotAnswerBytes;

// The shared memory of one worker's slots, as both sides see it (the mapping is made before
// the fork, so the addresses are the same in both).
class WorkerSlots {
 public:
  WorkerSlots() = default;
  explicit WorkerSlots(char* base) : base_(base) {}
  char* requests(uint32_t slot) const { return base_ + slot * kSlotBytes; }
  char* answers(uint32_t slot) const { return requests(slot) + kSlotRequestBytes; }

 private:
  char* base_ = nullptr;
};

// Blocking reads and writes, for the worker's side. ReadFull returns the bytes read: fewer
// than `size` only at the end of the pipe or on an error. WriteFull is false when not all
// could be written.
std::size_t ReadFull(int fd, void* data, std::size_t size);
bool WriteFull(int fd, const void* data, std::size_t size);

// The bytes read from one worker's answer pipe, not yet taken as messages, for the parent's
// side, which reads whatever the pipe holds and may end in the middle of a message.
class MessageBuffer {
 public:
  void Append(const char* data, std::size_t size) { bytes_.append(data, size); }
  std::size_t unread() const { return bytes_.size() - taken_; }

  // The next whole message; false when what is left is not yet a whole one. `*payload` stays
  // valid until the next Append or Compact.
  bool Next(MessageHeader* header, std::string_view* payload);

  // Drops the bytes of messages already taken, now and then rather than after every message.
  void Compact();

 private:
  std::string bytes_;
  std::size_t taken_ = 0;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_POOL_PROTOCOL_H_
