// A growable run of bytes whose new room is left as it is: growing reallocates, which for a
// large buffer moves its pages rather than copying them, and room that nothing has written
// takes no memory. For the buffers of `tessel group` that can grow to the size of one line or
// one answer, where a vector's clearing would make every byte of the room resident.
// Not thread-safe.
#ifndef TESSEL_TOOLS_RAW_BUFFER_H_
#define TESSEL_TOOLS_RAW_BUFFER_H_

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tessel::tools {

class RawBuffer {
 public:
  RawBuffer() = default;
  explicit RawBuffer(std::size_t size) { resize(size); }
  ~RawBuffer() { std::free(data_); }
  RawBuffer(const RawBuffer&) = delete;
  RawBuffer& operator=(const RawBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Keeps the first min(size(), size) bytes; the rest holds whatever it holds. False (and the
  // buffer as it was) when memory runs out.
  bool TryResize(std::size_t size) {
    if (size == size_) return true;
    void* grown = std::realloc(data_, size == 0 ? 1 : size);
    if (!grown) return false;
    data_ = static_cast<char*>(grown);
    size_ = size;
    return true;
  }
  // As a vector's resize does when memory runs out: throws std::bad_alloc.
  void resize(std::size_t size) {
    if (!TryResize(size)) throw std::bad_alloc();
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_RAW_BUFFER_H_
