// The value of a record's item: a view of bytes that live at least as long as the record (the
// request's own text, or bytes the record's table copied into its request arena or, outside a
// request, onto the heap). Twelve bytes of four-byte alignment and nothing to free, so that a
// record of a few dozen items is small (a table's node of a text is 24 bytes) and its teardown
// has nothing to do per item. The length is 32 bits: a text is a value of a request or a
// piece of one, and the request reader refuses a string of 4 GiB or more (the host a line past
// 1 GiB).
//
// A Text is read as a std::string_view is. It is never made from arbitrary bytes by a caller:
// texts are set through the record (DataRecord::SetItem), which decides where the bytes live.
// A copy of a Text is a second view of the same bytes, valid as long as they are.
#ifndef TESSEL_RECORD_TEXT_H_
#define TESSEL_RECORD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tessel {

class __attribute__((packed, aligned(4))) Text {
 public:
  using value_type = char;
  using size_type = std::size_t;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr size_type npos = std::string_view::npos;

  constexpr Text() = default;

  // A view of bytes the caller knows to outlive every reader of the text (a literal, or the
  // bytes of a store that outlives the record). Only a table or a reader of a request's text
  // makes one.
  static constexpr Text Of(std::string_view bytes) { return Text(bytes.data(), bytes.size()); }

  constexpr const char* data() const { return data_; }
  constexpr size_type size() const { return size_; }
  constexpr size_type length() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](size_type i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }

  constexpr std::string_view view() const { return std::string_view(data_, size_); }
  constexpr operator std::string_view() const { return view(); }
  std::string str() const { return std::string(data_, size_); }

  // The searches of std::string_view, for readers written against a string.
  size_type find(char c, size_type from = 0) const { return view().find(c, from); }
  size_type find(std::string_view s, size_type from = 0) const { return view().find(s, from); }
  size_type rfind(char c, size_type from = npos) const { return view().rfind(c, from); }
  size_type find_first_not_of(std::string_view s, size_type from = 0) const {
    return view().find_first_not_of(s, from);
  }
  size_type find_first_of(std::string_view s, size_type from = 0) const {
    return view().find_first_of(s, from);
  }
  std::string_view substr(size_type from, size_type count = npos) const {
    return view().substr(from, count);
  }
  int compare(std::string_view other) const { return view().compare(other); }
  int compare(size_type from, size_type count, std::string_view other) const {
    return view().compare(from, count, other);
  }

 private:
  constexpr Text(const char* data, size_type size)
      : data_(data), size_(static_cast<uint32_t>(size)) {}

  const char* data_ = "";
  uint32_t size_ = 0;
};

static_assert(sizeof(Text) == 12 && alignof(Text) == 4, "a text packs beside a 32-bit key");

// Comparisons as texts, with any text on either side.
inline bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
inline bool operator!=(const Text& a, const Text& b) { return a.view() != b.view(); }
inline bool operator<(const Text& a, const Text& b) { return a.view() < b.view(); }
inline bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
inline bool operator!=(const Text& a, std::string_view b) { return a.view() != b; }
inline bool operator<(const Text& a, std::string_view b) { return a.view() < b; }
inline bool operator>(const Text& a, std::string_view b) { return a.view() > b; }
inline bool operator==(std::string_view a, const Text& b) { return a == b.view(); }
inline bool operator!=(std::string_view a, const Text& b) { return a != b.view(); }
inline bool operator<(std::string_view a, const Text& b) { return a < b.view(); }
inline bool operator==(const Text& a, const char* b) { return a.view() == b; }
inline bool operator!=(const Text& a, const char* b) { return a.view() != b; }
inline bool operator==(const char* a, const Text& b) { return a == b.view(); }
inline bool operator!=(const char* a, const Text& b) { return a != b.view(); }
inline bool operator==(const Text& a, const std::string& b) { return a.view() == b; }
inline bool operator!=(const Text& a, const std::string& b) { return a.view() != b; }
inline bool operator==(const std::string& a, const Text& b) { return a == b.view(); }
inline bool operator!=(const std::string& a, const Text& b) { return a != b.view(); }

inline std::string operator+(const std::string& a, const Text& b) {
  std::string joined = a;
  joined.append(b.data(), b.size());
  return joined;
}
inline std::string operator+(const char* a, const Text& b) { return std::string(a) + b; }
inline std::string operator+(const Text& a, std::string_view b) {
  std::string joined = a.str();
  joined.append(b.data(), b.size());
  return joined;
}

inline std::ostream& operator<<(std::ostream& out, const Text& text) { return out << text.view(); }

}  // namespace tessel

#endif  // TESSEL_RECORD_TEXT_H_
