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

// "1 GiB", "3 MiB", or a count of bytes when the size is no whole number of either.
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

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

LineSource::LineSource(std::vector<std::string> inputs, std::size_t block_bytes,
                       std::size_t max_line_bytes)
    : inputs_(std::move(inputs)),
      block_bytes_(std::max<std::size_t>(1, block_bytes)),
      max_line_bytes_(std::max<std::size_t>(1, max_line_bytes)) {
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

bool LineSource::Grow(std::string* error) {
  // The unread part is one line without its line feed; the line feed (or the NUL after a last
  // line) needs one byte more, so a line of exactly the limit still fits.
  const std::size_t most = max_line_bytes_ + 1;
  const std::size_t size = buffer_.size();
  if (size >= most) {
    *error = InputName(current_) + " line " + std::to_string(line_number_ + 1) +
             " is longer than " + SizeText(max_line_bytes_);
    return false;
  }
  if (!buffer_.TryResize(size == 0 ? std::min(block_bytes_, most) : std::min(size * 2, most))) {
    *error = InputName(current_) + " line " + std::to_string(line_number_ + 1) +
             " does not fit in memory";
    return false;
  }
  return true;
}

bool LineSource::Fill(std::string* error) {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size() && !Grow(error)) return false;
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
    char* base = buffer_.data();
    const void* newline =
        begin_ < end_ ? std::memchr(base + begin_, '\n', end_ - begin_) : nullptr;
    if (newline) {
      std::size_t at = static_cast<const char*>(newline) - base;
      base[at] = '\0';  // the line feed is consumed with the line
      *line = std::string_view(base + begin_, at - begin_);
      bytes_consumed_ += at - begin_ + 1;
      begin_ = at + 1;
      ++line_number_;
      return Status::kRequest;
    }
    if (at_eof_) {
      if (begin_ < end_) {
        // The last line of a file that does not end with a line feed. Reading the end of the
        // file needed room after it, so the NUL fits.
        if (end_ == buffer_.size() && !Grow(error)) {
          failed_ = true;
          return Status::kError;
        }
        base = buffer_.data();
        base[end_] = '\0';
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
