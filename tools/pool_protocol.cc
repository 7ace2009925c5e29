#include "pool_protocol.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace tessel::tools {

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

bool MessageBuffer::Next(MessageHeader* header, std::string_view* payload) {
  std::size_t available = unread();
  if (available < sizeof(MessageHeader)) return false;
  std::memcpy(header, bytes_.data() + taken_, sizeof(*header));
  if (available - sizeof(*header) < header->length) return false;
  *payload = std::string_view(bytes_.data() + taken_ + sizeof(*header), header->length);
  taken_ += sizeof(*header) + header->length;
  return true;
}

void MessageBuffer::Compact() {
  if (taken_ == bytes_.size()) {
    bytes_.clear();
    taken_ = 0;
  } else if (taken_ > (std::size_t{1} << 20)) {
    bytes_.erase(0, taken_);
    taken_ = 0;
  }
}

}  // namespace tessel::tools
