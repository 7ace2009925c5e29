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

namespace output_buffer_detail {

// Which bytes a JSON string cannot hold as they are: the quote, the reverse solidus and the
// control bytes.
struct EscapedBytes {
  bool escaped[256];
  constexpr EscapedBytes() : escaped() {
    for (int byte = 0; byte < 256; ++byte) {
      escaped[byte] = byte < 0x20 || byte == '"' || byte == '\\';
    }
  }
};
inline constexpr EscapedBytes kEscapedBytes;

}  // namespace output_buffer_detail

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
    // Most texts of an answer are codes and flags of a few bytes; the rest go the long way,
    // which then costs the short ones nothing to set up.
    if (n < 8 && position_ + n + 2 <= capacity_) {
      if (AnyNeedsEscape(text.data(), n)) return false;
      char* out = buffer_ + position_;
      out[0] = '"';
      if (n > 0) CopyShort(out + 1, text.data(), n);
      out[n + 1] = '"';
      position_ += n + 2;
      return true;
    }
    return PutQuotedPlainLong(text);
  }

  // `prefix` and then `text` between quotes, in one piece, when the text needs no escape, both
  // are short enough for fixed-size copies and they fit; else false, with nothing put. A member
  // of an answer is mostly a framed name and a code: one test of the room covers both, and
  // the place written is worked out once rather than again after each copy. Always inlined,
  // for the same reason as AnyNeedsEscape.
  // REQUIRES: 1 <= prefix.size() <= 32.
  __attribute__((always_inline)) bool PutPrefixedQuotedPlain(std::string_view prefix,
                                                             std::string_view text) {
    const std::size_t k = prefix.size();
    const std::size_t n = text.size();
    const std::size_t position = position_;
    if (n >= 8 || position + k + n + 2 > capacity_ || AnyNeedsEscape(text.data(), n)) {
      return false;
    }
    char* out = buffer_ + position;
    CopyShort(out, prefix.data(), k);
    out[k] = '"';
    if (n > 0) CopyShort(out + k + 1, text.data(), n);
    out[k + n + 1] = '"';
    position_ = position + k + n + 2;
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
  // PutQuotedPlain for a text of eight bytes or more, or one that may not fit.
  __attribute__((noinline)) bool PutQuotedPlainLong(std::string_view text) {
    const std::size_t n = text.size();
    if (position_ + n + 2 <= capacity_) {
      // Nearly all plain: checked a word at a time, then copied whole.
      if (AnyNeedsEscape(text.data(), n)) return false;
      char* out = buffer_ + position_ + 1;
      out[-1] = '"';
      if (n > 32) {
        std::memcpy(out, text.data(), n);
      } else if (n > 0) {
        CopyShort(out, text.data(), n);
      }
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

  static bool NeedsEscape(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == '"' || byte == '\\';
  }

  // Whether any of the n bytes at `text` needs an escape. Words of eight or four bytes are
  // tested at once, the last one overlapping the one before when n is not a multiple. Always
  // inlined: for the short texts of an answer a call, with the registers it makes the writer
  // save, costs about as much as the test.
  __attribute__((always_inline)) static bool AnyNeedsEscape(const char* text, std::size_t n) {
    if (n >= 8) {
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) {
        if (WordNeedsEscape(Load<uint64_t>(text + i))) return true;
      }
      return i < n && WordNeedsEscape(Load<uint64_t>(text + n - 8));
    }
    if (n >= 4) {
      // The two halves, overlapping when n < 8, tested as one word.
      const uint64_t head = Load<uint32_t>(text);
      const uint64_t tail = Load<uint32_t>(text + n - 4);
      return WordNeedsEscape(head | tail << 32);
    }
    // One to three bytes, mostly a flag or a digit: a byte looked up costs less than three
    // compares.
    for (std::size_t i = 0; i < n; ++i) {
      if (output_buffer_detail::kEscapedBytes.escaped[static_cast<unsigned char>(text[i])]) return true;
    }
    return false;
  }

  template <typename Word>
  static Word Load(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof(Word));
    return word;
  }
  // Whether a byte of the word is below 0x20, a quote or a reverse solidus: the eight bytes
  // are compared at once as a vector (a byte is below 0x20 when the smaller of it and 0x1F is
  // itself), which takes about half the instructions of doing the same in a general register.
  static bool WordNeedsEscape(uint64_t word) {
    using Bytes = unsigned char __attribute__((vector_size(8)));
    Bytes bytes;
    std::memcpy(&bytes, &word, sizeof(bytes));
    // All ones in each byte that needs an escape, else zero.
    const auto escaped = (bytes < 0x20) | (bytes == '"') | (bytes == '\\');
    static_assert(sizeof(escaped) == sizeof(uint64_t));
    uint64_t marks;
    std::memcpy(&marks, &escaped, sizeof(marks));
    return marks != 0;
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
