#include "answer_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace tessel::tools {

AnswerWriter::~AnswerWriter() { Close(); }

bool AnswerWriter::Open(const std::string& path) {
  path_ = path;
  if (path == "-") {
    path_ = "standard output";
    fd_ = STDOUT_FILENO;
  } else {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    owns_fd_ = true;
  }
  buffer_.resize(kBufferBytes);
  return true;
}

bool AnswerWriter::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "cannot write the answers to " + path_ + ": " +
               std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AnswerWriter::Write(std::string_view bytes) {
  if (!error_.empty() || fd_ < 0) return false;
  if (used_ + bytes.size() > buffer_.size()) {
    if (!Flush()) return false;
    // A piece as large as the buffer goes out directly, without a copy.
    if (bytes.size() >= buffer_.size()) return WriteOut(bytes.data(), bytes.size());
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return true;
}

bool AnswerWriter::Flush() {
  if (!error_.empty() || fd_ < 0) return false;
  std::size_t size = used_;
  used_ = 0;
  return WriteOut(buffer_.data(), size);
}

bool AnswerWriter::Close() {
  if (fd_ < 0) return error_.empty();
  bool ok = Flush();
  if (owns_fd_ && close(fd_) != 0 && ok) {
    error_ = "cannot write the answers to " + path_ + ": " + std::strerror(errno);
    ok = false;
  }
  fd_ = -1;
  owns_fd_ = false;
  return ok;
}

}  // namespace tessel::tools
