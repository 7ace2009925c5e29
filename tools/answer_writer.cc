#include "answer_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessel::tools {

namespace {

// The line feeds in `size` bytes at `data`: every byte written is counted, so sixteen at a
// time where the machine can.
uint64_t CountLineFeeds(const char* data, std::size_t size) {
  uint64_t count = 0;
  std::size_t at = 0;
#ifdef __SSE2__
  // Each byte of `sums` counts the feeds in its place, up to 255 blocks at a time, and is then
  // added up across: no per-block count of bits, which without the instruction for it (not in
  // the baseline the build targets) is a call.
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (size - at >= 16) {
    const std::size_t blocks = std::min<std::size_t>((size - at) / 16, 255);
    __m128i sums = zero;
    for (std::size_t block = 0; block < blocks; ++block, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, feed));
    }
    const __m128i total = _mm_sad_epu8(sums, zero);  // one sum in each half
    count += static_cast<uint64_t>(_mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4));
  }
#endif
  return count + static_cast<uint64_t>(std::count(data + at, data + size, '\n'));
}

}  // namespace

AnswerWriter::~AnswerWriter() {
  std::string ignored;
  Close(&ignored);
}

bool AnswerWriter::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    path_ = "standard output";
    fd_ = STDOUT_FILENO;
  } else {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    owns_fd_ = true;
  }
  buffer_.resize(kBufferBytes);
  return true;
}

bool AnswerWriter::Fail(int error_number, std::string* error) {
  failure_ = "cannot write the answers to " + path_ + ": " + std::strerror(error_number);
  // An output that never took a byte needs no word on how far it goes.
  if (whole_lines_ > 0) {
    failure_ += "; the output holds the answers to the first " + std::to_string(whole_lines_) +
                " lines";
  } else if (bytes_out_ > 0) {
    failure_ += "; the output holds no whole answer";
  }
  *error = failure_;
  return false;
}

bool AnswerWriter::WriteOut(const char* data, std::size_t size, uint64_t line_feeds,
                           std::string* error) {
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO, error);
    bytes_out_ += static_cast<uint64_t>(n);
    // A known count holds only while everything goes in one write; the part of a short write
    // is counted, and so is what follows it.
    if (line_feeds != kUncounted && static_cast<std::size_t>(n) == size) {
      whole_lines_ += line_feeds;
    } else {
      line_feeds = kUncounted;
      whole_lines_ += CountLineFeeds(data, static_cast<std::size_t>(n));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AnswerWriter::Write(std::string_view bytes, std::string* error) {
  return Write(bytes, kUncounted, error);
}

bool AnswerWriter::Write(std::string_view bytes, uint64_t line_feeds, std::string* error) {
  if (!failure_.empty()) {
    *error = failure_;
    return false;
  }
  if (fd_ < 0) return Fail(EBADF, error);
  // A batch of answers from the workers goes out directly, without a copy, when nothing is
  // waiting before it.
  if (used_ == 0 && bytes.size() >= kDirectBytes)
    return WriteOut(bytes.data(), bytes.size(), line_feeds, error);
  if (used_ + bytes.size() > buffer_.size()) {
    if (!Flush(error)) return false;
    // A piece as large as the buffer goes out directly, without a copy.
    if (bytes.size() >= buffer_.size())
      return WriteOut(bytes.data(), bytes.size(), line_feeds, error);
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  if (line_feeds == kUncounted || buffered_feeds_ == kUncounted) {
    buffered_feeds_ = kUncounted;
  } else {
    buffered_feeds_ += line_feeds;
  }
  return true;
}

bool AnswerWriter::Flush(std::string* error) {
  if (!failure_.empty()) {
    *error = failure_;
    return false;
  }
  if (fd_ < 0) return Fail(EBADF, error);
  std::size_t size = used_;
  const uint64_t feeds = buffered_feeds_;
  used_ = 0;
  buffered_feeds_ = 0;
  return WriteOut(buffer_.data(), size, feeds, error);
}

bool AnswerWriter::Close(std::string* error) {
  if (fd_ < 0) {
    if (failure_.empty()) return true;
    *error = failure_;
    return false;
  }
  bool ok = Flush(error);
  if (owns_fd_ && close(fd_) != 0 && ok) ok = Fail(errno, error);
  fd_ = -1;
  owns_fd_ = false;
  return ok;
}

}  // namespace tessel::tools
