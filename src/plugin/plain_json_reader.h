// Reads JSON text that keeps to the plain part of the language a request is written in:
// objects, arrays and strings without escapes, with any whitespace between them. It calls a
// rapidjson SAX handler with exactly the events rapidjson's reader gives for such a text, but
// straight from the caller's text: nothing is copied, nothing is changed, and a string costs
// a scan of its bytes rather than a step through the escape and encoding logic for each one.
// A handler may also guess the name of each next member (GuessesKeys below): a guess is
// compared whole and taken only when the text holds exactly that name.
//
// Anything outside that part (an escape, a control byte, a number, true, false or null, text
// that is not JSON) and a handler that stops the reading make ReadPlainJson return false,
// after some events were given already: the caller then starts again with rapidjson, which
// says what such a text means. True only for a text that is JSON, read to its end, whose every
// event the handler took.
#ifndef TESSEL_PLUGIN_PLAIN_JSON_READER_H_
#define TESSEL_PLUGIN_PLAIN_JSON_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include <rapidjson/rapidjson.h>

#include "record/string_hash.h"

namespace tessel {

namespace plain_json_detail {

// Which bytes stand for themselves inside a string: all but the quote, the reverse solidus
// and the control bytes, among them the NUL that ends the text, so the scan needs no check
// of its own for the end.
struct PlainBytes {
  bool plain[256];
  constexpr PlainBytes() : plain() {
    for (int byte = 0; byte < 256; ++byte) {
      plain[byte] = byte >= 0x20 && byte != '"' && byte != '\\';
    }
  }
};
inline constexpr PlainBytes kPlainBytes;

// Whether the handler says what name the next member of an object most likely has: a
// std::string_view LikelyKey() (empty: no guess; else of bytes that stand for themselves in a
// string), and bool LikelyKeyRead(str, length), the same as Key(str, length, false) when the
// name is that one.
template <typename Handler, typename = void>
struct GuessesKeys : std::false_type {};
template <typename Handler>
struct GuessesKeys<Handler, std::void_t<decltype(std::declval<Handler&>().LikelyKey())>>
    : std::true_type {};

template <typename Handler>
class PlainJsonReader {
 public:
  PlainJsonReader(const char* text, Handler& handler)
      : at_(text), end_(text + std::strlen(text)), handler_(handler) {}

  bool Read() {
    SkipSpace();
    if (!Value()) return false;
    SkipSpace();
    return *at_ == '\0';
  }

 private:
  // The whitespace rapidjson skips between tokens.
  static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  void SkipSpace() {
    const char* p = at_;
    while (IsSpace(*p)) ++p;
    at_ = p;
  }

  // The first byte at or after `p` that does not stand for itself in a string. Strings are
  // short, so the bytes are tested four to a turn of the loop, each test ending it.
  static const char* PlainRunEnd(const char* p) {
    for (;; p += 4) {
      if (!IsPlain(p[0])) return p;
      if (!IsPlain(p[1])) return p + 1;
      if (!IsPlain(p[2])) return p + 2;
      if (!IsPlain(p[3])) return p + 3;
    }
  }
  static bool IsPlain(char c) { return kPlainBytes.plain[static_cast<unsigned char>(c)]; }

  // A member's or an element's value: mostly a string, read here without the call of Value.
  bool MemberValue() { return *at_ == '"' ? String(false) : Value(); }

  bool Value() {
    switch (*at_) {
      case '{':
        return Object();
      case '[':
        return Array();
      case '"':
        return String(false);
      default:
        return false;
    }
  }

  // REQUIRES: at the opening quote.
  bool String(bool key) {
    const char* start = ++at_;
    at_ = PlainRunEnd(at_);
    if (*at_ != '"') return false;
    const std::size_t length = static_cast<std::size_t>(at_ - start);
    if (length > std::numeric_limits<rapidjson::SizeType>::max()) return false;
    ++at_;
    const auto size = static_cast<rapidjson::SizeType>(length);
    return key ? handler_.Key(start, size, false) : handler_.String(start, size, false);
  }

  // REQUIRES: at the opening quote. A name the handler guessed is compared whole, at once,
  // rather than scanned for its end byte by byte.
  bool MemberName() {
    if constexpr (GuessesKeys<Handler>::value) {
      const std::string_view likely = handler_.LikelyKey();
      const char* start = at_ + 1;
      const std::size_t n = likely.size();
      if (n != 0 && static_cast<std::size_t>(end_ - start) > n && start[n] == '"' &&
          SameText(std::string_view(start, n), likely)) {
        at_ = start + n + 1;
        return handler_.LikelyKeyRead(start, static_cast<rapidjson::SizeType>(n));
      }
    }
    return String(true);
  }

  // Nesting is bounded by the handler, which stops the reading past the depth it takes.
  bool Object() {
    ++at_;
    if (!handler_.StartObject()) return false;
    SkipSpace();
    rapidjson::SizeType members = 0;
    if (*at_ == '}') {
      ++at_;
      return handler_.EndObject(members);
    }
    for (;;) {
      if (*at_ != '"' || !MemberName()) return false;
      SkipSpace();
      if (*at_ != ':') return false;
      ++at_;
      SkipSpace();
      if (!MemberValue()) return false;
      SkipSpace();
      ++members;
      if (*at_ == ',') {
        ++at_;
        SkipSpace();
      } else if (*at_ == '}') {
        ++at_;
        return handler_.EndObject(members);
      } else {
        return false;
      }
    }
  }

  bool Array() {
    ++at_;
    if (!handler_.StartArray()) return false;
    SkipSpace();
    rapidjson::SizeType elements = 0;
    if (*at_ == ']') {
      ++at_;
      return handler_.EndArray(elements);
    }
    for (;;) {
      if (!MemberValue()) return false;
      SkipSpace();
      ++elements;
      if (*at_ == ',') {
        ++at_;
        SkipSpace();
      } else if (*at_ == ']') {
        ++at_;
        return handler_.EndArray(elements);
      } else {
        return false;
      }
    }
  }

  const char* at_;
  const char* end_;  // the NUL that ends the text
  Handler& handler_;
};

}  // namespace plain_json_detail

// REQUIRES: `text` is NUL-terminated.
template <typename Handler>
bool ReadPlainJson(const char* text, Handler& handler) {
  return plain_json_detail::PlainJsonReader<Handler>(text, handler).Read();
}

}  // namespace tessel

#endif  // TESSEL_PLUGIN_PLAIN_JSON_READER_H_
