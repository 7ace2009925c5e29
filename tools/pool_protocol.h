// What the parent and a grouping worker say to each other over their two pipes. Parent to
// worker: a BatchHeader, then `bytes` bytes holding `count` requests, each ended by a line feed
// (requests never hold one, so the worker splits on it). Worker to parent: messages, each a
// MessageHeader and `length` bytes: the answer lines of its oldest unanswered batch in parts,
// the last part marked as the end of the batch, and once, after the parent closed the request
// pipe, its encoded RunSummary. Both ends are one program on one machine, so the headers are
// native integers.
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
};

struct MessageHeader {
  uint32_t kind;
  uint32_t length;
};

// Answer lines of the oldest unanswered batch; more follow.
constexpr uint32_t kAnswerPart = 'A';
// The last answer lines of that batch; the batch is answered.
constexpr uint32_t kAnswerEnd = 'E';
// The worker's RunSummary, encoded (summary_codec.h).
constexpr uint32_t kSummary = 'S';

// A worker sends its answers in parts of about this size, so that no message grows with the
// batch and the parent sees progress within a batch.
constexpr std::size_t kAnswerPartBytes = std::size_t{1} << 20;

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
