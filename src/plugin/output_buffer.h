// The sink of the response and schema writers: writes straight into the caller's fixed buffer,
// never past its capacity, and counts every byte, stored or not, so that the caller learns the
// size the whole text needs. Works as a rapidjson output stream.
#ifndef TESSEL_PLUGIN_OUTPUT_BUFFER_H_
#define TESSEL_PLUGIN_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace tessel {

class OutputBuffer {
 public:
  using Ch = char;

  // A null buffer is treated as one of capacity 0: everything is counted, nothing stored.
  OutputBuffer(char* buffer, std::size_t capacity)
      : buffer_(buffer), capacity_(buffer ? capacity : 0) {}

  void Put(char c) {
    if (position_ < capacity_) buffer_[position_] = c;
    ++position_;
  }
  // The same as putting each byte of `text` in turn.
  void Put(std::string_view text) {
    Store(position_, text);
    position_ += text.size();
  }
  // `text` between quotes, as three Puts, when no byte of it needs an escape in JSON (a
  // quote, a reverse solidus or a control byte); else false, with nothing put.
  bool PutQuotedPlain(std::string_view text) {
    const std::size_t n = text.size();
    if (position_ + n + 2 <= capacity_) {
      // Copied while checked: texts are short, and nearly all are plain.
      char* out = buffer_ + position_ + 1;
      for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (NeedsEscape(c)) return false;
        out[i] = c;
      }
      out[-1] = '"';
      out[n] = '"';
      position_ += n + 2;
      return true;
    }
    for (char c : text) {
      if (NeedsEscape(c)) return false;
    }
    Put('"');
    Put(text);
    Put('"');
    return true;
  }
  void Flush() {}

  // Ends the text with a NUL: counted when it fits, else stored over the last byte uncounted
  // (with no room at all, nothing is stored). Returns the final count.
  int32_t Finish() {
    if (position_ < capacity_) {
      buffer_[position_++] = '\0';
    } else if (capacity_ > 0) {
      buffer_[capacity_ - 1] = '\0';
    }
    constexpr std::size_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(position_ < kMax ? position_ : kMax);
  }

  std::size_t position() const { return position_; }

  // Unused parts of the rapidjson stream concept.
  char Peek() const { return '\0'; }
  char Take() { return '\0'; }
  std::size_t Tell() const { return position_; }
  char* PutBegin() { return nullptr; }
  std::size_t PutEnd(char*) { return 0; }

 private:
  static bool NeedsEscape(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == '"' || byte == '\\';
  }

  // Stores what fits of `text` at `at`.
  void Store(std::size_t at, std::string_view text) {
    if (at >= capacity_ || text.empty()) return;
    const std::size_t room = capacity_ - at;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n <= 32) {
      CopyShort(buffer_ + at, text.data(), n);
    } else {
      std::memcpy(buffer_ + at, text.data(), n);
    }
  }

  // Most of what is put in one piece is a member name of a few bytes, for which a call of
  // memcpy costs more than the copy: two copies of a fixed size, overlapping in the middle,
  // cover any length from that size to twice it. REQUIRES: 1 <= n <= 32.
  static void CopyShort(char* to, const char* from, std::size_t n) {
    if (n >= 16) {
      CopyFixed<16>(to, from, n);
    } else if (n >= 8) {
      CopyFixed<8>(to, from, n);
    } else if (n >= 4) {
      CopyFixed<4>(to, from, n);
    } else {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
  template <std::size_t kSize>
  static void CopyFixed(char* to, const char* from, std::size_t n) {
    char head[kSize];
    char tail[kSize];
    std::memcpy(head, from, kSize);
    std::memcpy(tail, from + n - kSize, kSize);
    std::memcpy(to, head, kSize);
    std::memcpy(to + n - kSize, tail, kSize);
  }

  char* buffer_;
  std::size_t capacity_;
  std::size_t position_ = 0;
};

}  // namespace tessel

#endif  // TESSEL_PLUGIN_OUTPUT_BUFFER_H_
