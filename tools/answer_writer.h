// Where `tessel group` writes its answers: standard output or a file, through one large buffer
// and write(2), so that a failed write (a full disk, a closed pipe) is seen and named instead of
// lost in a stream's state, with how many lines of the output are whole, so that a rerun can
// start after them. Once a write has failed, every later one fails too, so that nothing is
// written after a gap. Not thread-safe.
#ifndef TESSEL_TOOLS_ANSWER_WRITER_H_
#define TESSEL_TOOLS_ANSWER_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "answer_sink.h"
#include "raw_buffer.h"

namespace tessel::tools {

class AnswerWriter : public AnswerSink {
 public:
  AnswerWriter() = default;
  // Writes out what is buffered and closes a file; a failure there is lost, so callers that
  // care call Close first.
  ~AnswerWriter() override;
  AnswerWriter(const AnswerWriter&) = delete;
  AnswerWriter& operator=(const AnswerWriter&) = delete;

  // "-" is standard output; any other path is created or truncated. False with `*error` set.
  bool Open(const std::string& path, std::string* error);
  int fd() const { return fd_; }

  // False with `*error` set when the bytes cannot be written ("cannot write the answers to
  // FILE: reason; the output holds the answers to the first N lines", the last part left out
  // when nothing reached the output), now or by an earlier call.
  bool Write(std::string_view bytes, std::string* error);
  bool WriteLine(std::string_view line, std::string* error) {
    return Write(line, error) && Write("\n", error);
  }
  bool Accept(std::string_view lines, std::string* error) override { return Write(lines, error); }
  bool AcceptLines(std::string_view lines, uint64_t count, std::string* error) override {
    return Write(lines, count, error);
  }
  // Write, for bytes known to hold `line_feeds` line feeds.
  bool Write(std::string_view bytes, uint64_t line_feeds, std::string* error);
  // Writes out the buffer; Close also closes a file (standard output is left open).
  bool Flush(std::string* error);
  bool Close(std::string* error);
  // Lines whose line feed has been written out, not merely buffered.
  uint64_t whole_lines() const { return whole_lines_; }

 private:
  static constexpr uint64_t kUncounted = ~uint64_t{0};
  // `line_feeds` is how many `data` holds, or kUncounted: then they are counted as written.
  bool WriteOut(const char* data, std::size_t size, uint64_t line_feeds, std::string* error);
  bool Fail(int error_number, std::string* error);

  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  static constexpr std::size_t kDirectBytes = std::size_t{64} << 10;

  std::string path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  RawBuffer buffer_;  // not cleared when made: only what is copied into it is written
  std::size_t used_ = 0;
  // The line feeds in the buffer, or kUncounted when a piece of it came without its count.
  uint64_t buffered_feeds_ = 0;
  uint64_t bytes_out_ = 0;
  uint64_t whole_lines_ = 0;
  std::string failure_;  // the error of the write that failed, repeated to later callers
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_ANSWER_WRITER_H_
