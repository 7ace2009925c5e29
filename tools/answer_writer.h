// Where `tessel group` writes its answers: standard output or a file, through one large buffer
// and write(2), so that a failed write (a full disk, a closed pipe) is seen and named instead of
// lost in a stream's state. Not thread-safe.
#ifndef TESSEL_TOOLS_ANSWER_WRITER_H_
#define TESSEL_TOOLS_ANSWER_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::tools {

class AnswerWriter {
 public:
  AnswerWriter() = default;
  ~AnswerWriter();
  AnswerWriter(const AnswerWriter&) = delete;
  AnswerWriter& operator=(const AnswerWriter&) = delete;

  // "-" is standard output; any other path is created or truncated. False with error() set.
  bool Open(const std::string& path);
  int fd() const { return fd_; }

  // False once a write has failed; error() then says why. Later calls do nothing.
  bool Write(std::string_view bytes);
  bool WriteLine(std::string_view line) { return Write(line) && Write("\n"); }
  // Writes out the buffer; Close also closes a file (standard output is left open).
  bool Flush();
  bool Close();
  const std::string& error() const { return error_; }

 private:
  bool WriteOut(const char* data, std::size_t size);

  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  std::string path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::string error_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_ANSWER_WRITER_H_
