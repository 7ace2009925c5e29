// Steps through JSON text in the compact form that the plug-in writes (no white space between
// tokens), a byte, a word or a string at a time, for readers that know that form and give up
// on anything else, leaving such text to a full JSON reader. Every step is false, where the
// text does not go on as asked, rather than a guess; a string it steps over is one that
// rapidjson's reader accepts as it is. Holds pointers into the text, which must outlive it.
// Not thread-safe.
#ifndef TESSEL_TOOLS_COMPACT_CURSOR_H_
#define TESSEL_TOOLS_COMPACT_CURSOR_H_

#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessel::tools {

class CompactCursor {
 public:
  explicit CompactCursor(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {}

  bool AtEnd() const { return at_ == end_; }
  // The next byte, or NUL at the end (which starts no JSON value either).
  char Peek() const { return at_ != end_ ? *at_ : '\0'; }
  // Whether the next byte is `c`, without stepping past it.
  bool Next(char c) const { return at_ != end_ && *at_ == c; }

  // Steps past `c` when it is the next byte.
  bool Take(char c) {
    if (!Next(c)) return false;
    ++at_;
    return true;
  }
  // Steps past `word` when the text goes on with it.
  template <std::size_t N>
  bool Word(const char (&word)[N]) {
    constexpr std::size_t kSize = N - 1;
    if (static_cast<std::size_t>(end_ - at_) < kSize) return false;
    for (std::size_t i = 0; i < kSize; ++i) {
      if (at_[i] != word[i]) return false;
    }
    at_ += kSize;
    return true;
  }

  // Reads a string whose opening quote is next, up to and past its closing quote; `text` is
  // where it stands in the text. False for a string with a reverse solidus or a byte below
  // 0x20 in it (escapes are left to the full reader), and where the text ends first.
  bool PlainString(std::string_view* text) {
    if (!Take('"')) return false;
    const char* stop = StringStop(at_, end_);
    if (stop == end_ || *stop != '"') return false;
    *text = std::string_view(at_, static_cast<std::size_t>(stop - at_));
    at_ = stop + 1;
    return true;
  }

  // What MemberHead read.
  enum class Head {
    kNone,           // no member's name and colon: the text is not as this cursor knows it
    kName,           // the name and colon; the cursor is at the value
    kNameAndString,  // and the value, a string without escapes, which the cursor is past
  };
  // Reads a member's name, as PlainString reads it, and the colon after it; and the value
  // where it is a string that PlainString would read. Most members of an answer are such a
  // pair, short enough for the stops of both to be found in one look at sixteen bytes.
  Head MemberHead(std::string_view* name, std::string_view* value) {
    if (!Take('"')) return Head::kNone;
    const char* const start = at_;
#ifdef __SSE2__
    if (end_ - start >= 16) {
      const unsigned stops = StopMask(start);
      const unsigned length = stops != 0 ? static_cast<unsigned>(__builtin_ctz(stops)) : 16;
      if (length + 2 < 16) {
        if (start[length] != '"' || start[length + 1] != ':') return Head::kNone;
        *name = std::string_view(start, length);
        at_ = start + length + 2;
        if (*at_ != '"') return Head::kName;
        const char* const text = at_ + 1;
        const unsigned rest = stops >> (length + 3);
        const char* const stop =
            rest != 0 ? text + __builtin_ctz(rest) : StringStop(start + 16, end_);
        return TakePlainValue(text, stop, value);
      }
    }
#endif
    const char* const stop = StringStop(start, end_);
    if (end_ - stop < 2 || stop[0] != '"' || stop[1] != ':') return Head::kNone;
    *name = std::string_view(start, static_cast<std::size_t>(stop - start));
    at_ = stop + 2;
    if (!Next('"')) return Head::kName;
    return TakePlainValue(at_ + 1, StringStop(at_ + 1, end_), value);
  }

  // Steps over a string whose opening quote is next, escapes and all. False for a byte below
  // 0x20, an escape rapidjson would not accept, a \u escape of half a surrogate pair (left to
  // the full reader, which checks the pair), and where the text ends first.
  bool SkipString() {
    if (!Take('"')) return false;
    for (;;) {
      const char* stop = StringStop(at_, end_);
      if (stop == end_) return false;
      at_ = stop + 1;
      if (*stop == '"') return true;
      if (*stop != '\\' || !SkipEscape()) return false;
    }
  }

 private:
  // The value whose text starts at `text` and whose first stop is `stop`, when it is a plain
  // string; otherwise the cursor stays at its opening quote, for a reader of escapes.
  Head TakePlainValue(const char* text, const char* stop, std::string_view* value) {
    if (stop == end_ || *stop != '"') return Head::kName;
    *value = std::string_view(text, static_cast<std::size_t>(stop - text));
    at_ = stop + 1;
    return Head::kNameAndString;
  }

#ifdef __SSE2__
  // A bit for each of the sixteen bytes from `at` that a plain string stops at.
  static unsigned StopMask(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, below), below));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
  }
#endif

  // The first byte from `at` that ends a plain string or that a plain string may not hold: a
  // quote, a reverse solidus or a byte below 0x20; `end` when there is none.
  static const char* StringStop(const char* at, const char* end) {
#ifdef __SSE2__
    // Sixteen bytes at a time while sixteen are left, so that no load reads past the text.
    while (end - at >= 16) {
      const unsigned mask = StopMask(at);
      if (mask != 0) return at + __builtin_ctz(mask);
      at += 16;
    }
#endif
    for (; at != end; ++at) {
      const unsigned char c = static_cast<unsigned char>(*at);
      if (c == '"' || c == '\\' || c < 0x20) return at;
    }
    return end;
  }

  // The rest of an escape whose reverse solidus is behind the cursor.
  bool SkipEscape() {
    if (at_ == end_) return false;
    switch (*at_) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++at_;
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    if (end_ - at_ < 5) return false;
    unsigned code = 0;
    for (int i = 1; i <= 4; ++i) {
      const char c = at_[i];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
      code = code << 4 | digit;
    }
    at_ += 5;
    return code < 0xD800 || code > 0xDFFF;
  }

  const char* at_;
  const char* const end_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_COMPACT_CURSOR_H_
