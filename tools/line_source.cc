#include "line_source.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessel::tools {

namespace {

std::string Reason(int error_number) { return std::strerror(error_number); }

// Opens `path` for reading and refuses directories, which open but cannot be read.
int OpenForReading(const std::string& path, struct stat* info, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot read " + path + ": " + Reason(errno);
    return -1;
  }
  if (fstat(fd, info) != 0 || S_ISDIR(info->st_mode)) {
    *error = "cannot read " + path + ": " + Reason(S_ISDIR(info->st_mode) ? EISDIR : errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LineSource::LineSource(std::vector<std::string> inputs, std::size_t block_bytes)
    : inputs_(std::move(inputs)), block_bytes_(std::max<std::size_t>(1, block_bytes)) {
  if (inputs_.empty()) inputs_.push_back("-");
}

LineSource::~LineSource() { CloseCurrent(); }

std::string LineSource::InputName(int index) const {
  if (index < 0 || index >= static_cast<int>(inputs_.size())) return "the input";
  return inputs_[index] == "-" ? "standard input" : inputs_[index];
}

std::string LineSource::Describe(SourcePosition position) const {
  return InputName(position.input) + " line " + std::to_string(position.number);
}

bool LineSource::CheckInputs(std::string* error) {
  int64_t total = 0;
  bool sizes_known = true;
  for (const std::string& input : inputs_) {
    struct stat info;
    if (input == "-") {
      off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
      if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && at >= 0) {
        total += std::max<int64_t>(0, info.st_size - at);
      } else {
        sizes_known = false;
      }
      continue;
    }
    if (stat(input.c_str(), &info) != 0) {
      *error = "cannot read " + input + ": " + Reason(errno);
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      *error = "cannot read " + input + ": " + Reason(EISDIR);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A named pipe or a device is not opened twice: closing a pipe's only reader would
      // lose what its writer has sent. Its length shows only at its end.
      if (access(input.c_str(), R_OK) != 0) {
        *error = "cannot read " + input + ": " + Reason(errno);
        return false;
      }
      sizes_known = false;
      continue;
    }
    int fd = OpenForReading(input, &info, error);
    if (fd < 0) return false;
    total += info.st_size;
    close(fd);
  }
  total_bytes_ = sizes_known ? total : -1;
  return true;
}

void LineSource::CloseCurrent() {
  if (fd_ > STDIN_FILENO) close(fd_);
  fd_ = -1;
}

bool LineSource::OpenNext(std::string* error) {
  CloseCurrent();
  if (current_ + 1 >= static_cast<int>(inputs_.size())) return false;
  ++current_;
  line_number_ = 0;
  at_eof_ = false;
  begin_ = end_ = 0;
  if (inputs_[current_] == "-") {
    fd_ = STDIN_FILENO;
    return true;
  }
  struct stat info;
  fd_ = OpenForReading(inputs_[current_], &info, error);
  return fd_ >= 0;
}

bool LineSource::Fill(std::string* error) {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.empty()) buffer_.resize(block_bytes_);
  if (end_ == buffer_.size()) {
    // The unread part is one line that fills the whole buffer.
    if (buffer_.size() > kMaxLineBytes) {
      *error = InputName(current_) + " line " + std::to_string(line_number_ + 1) +
               " is longer than 1 GiB";
      return false;
    }
    buffer_.resize(buffer_.size() * 2);
  }
  for (;;) {
    ssize_t n = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      at_eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    *error = "cannot read " + InputName(current_) + ": " + Reason(errno);
    return false;
  }
}

LineSource::Status LineSource::Next(std::string_view* line, std::string* error) {
  if (failed_) return Status::kError;
  for (;;) {
    if (fd_ < 0) {
      if (current_ + 1 >= static_cast<int>(inputs_.size())) return Status::kEnd;
      if (!OpenNext(error)) {
        failed_ = true;
        return Status::kError;
      }
    }
    const char* base = buffer_.data();
    const void* newline =
        begin_ < end_ ? std::memchr(base + begin_, '\n', end_ - begin_) : nullptr;
    if (newline) {
      std::size_t at = static_cast<const char*>(newline) - base;
      *line = std::string_view(base + begin_, at - begin_);
      bytes_consumed_ += at - begin_ + 1;
      begin_ = at + 1;
      ++line_number_;
      return Status::kRequest;
    }
    if (at_eof_) {
      if (begin_ < end_) {
        // The last line of a file that does not end with a line feed.
        *line = std::string_view(base + begin_, end_ - begin_);
        bytes_consumed_ += end_ - begin_;
        begin_ = end_;
        ++line_number_;
        return Status::kRequest;
      }
      CloseCurrent();
      continue;
    }
    if (!Fill(error) && !at_eof_) {
      failed_ = true;
      return Status::kError;
    }
  }
}

}  // namespace tessel::tools
