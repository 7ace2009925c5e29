// Reads JSON text that keeps to the plain part of the language a request is written in:
// objects, arrays and strings without escapes, with any whitespace between them. It calls a
// rapidjson SAX handler with exactly the events rapidjson's reader gives for such a text, but
// straight from the caller's text: nothing is copied, nothing is changed, and a string costs
// a scan of its bytes rather than a step through the escape and encoding logic for each one.
// A handler may also guess the name of each next member (GuessesMembers below): a guess is
// compared whole, with the separators around the name, and taken only when the text holds
// exactly that name in compact form; else the name is read as any other.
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

// Whether the handler says what the next member of an object most likely is: a
// std::string_view LikelyMember() (empty: no guess; else the member's name as JSON text framed
// as it stands in compact text after the value before it: ,"NAME": with every byte of NAME
// one that stands for itself in a string), and bool LikelyMemberRead(str, length), the same as
// Key(str, length, false) when the next name is that one.
template <typename Handler, typename = void>
struct GuessesMembers : std::false_type {};
template <typename Handler>
struct GuessesMembers<Handler, std::void_t<decltype(std::declval<Handler&>().LikelyMember())>>
    : std::true_type {};

// Whether the handler takes a string value by where it stands: bool MemberString(str, length)
// for a member's value and bool ElementString(str, length) for an array's element, each the
// same as String(str, length, false), so that it need not work out the place for itself.
template <typename Handler, typename = void>
struct PlacesStrings : std::false_type {};
template <typename Handler>
struct PlacesStrings<Handler, std::void_t<decltype(std::declval<Handler&>().MemberString(
                                  nullptr, rapidjson::SizeType{0}))>> : std::true_type {};

// Whether the n bytes at `p` are those at `q`, for the few dozen bytes of a framed name: loads
// of a fixed size, overlapping where n is not a multiple, cost less than a call of memcmp.
inline bool SameBytes(const char* p, const char* q, std::size_t n) {
  auto load8 = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  };
  auto load4 = [](const char* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
  };
  if (n >= 8) {
    if (n > 32) return std::memcmp(p, q, n) == 0;
    uint64_t differ = (load8(p) ^ load8(q)) | (load8(p + n - 8) ^ load8(q + n - 8));
    if (n > 16) differ |= (load8(p + 8) ^ load8(q + 8)) | (load8(p + n - 16) ^ load8(q + n - 16));
    return differ == 0;
  }
  if (n >= 4) return ((load4(p) ^ load4(q)) | (load4(p + n - 4) ^ load4(q + n - 4))) == 0;
  return std::memcmp(p, q, n) == 0;
}

template <typename Handler>
class PlainJsonReader {
 public:
  PlainJsonReader(const char* text, Handler& handler)
      : at_(text), end_(text + std::strlen(text)), handler_(handler) {}

  bool Read() {
    // No string of a shorter text can be longer than a handler's length can say, so that the
    // strings need no check of their own.
    if (static_cast<std::size_t>(end_ - at_) > std::numeric_limits<rapidjson::SizeType>::max()) {
      return false;
    }
    at_ = SkipSpace(at_);
    if (!Value()) return false;
    return *SkipSpace(at_) == '\0';
  }

 private:
  // The whitespace rapidjson skips between tokens. Compact text has none, so the first test
  // passes every byte that is not space.
  static bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ' &&
           (c == ' ' || c == '\n' || c == '\r' || c == '\t');
  }
  static const char* SkipSpace(const char* p) {
    while (IsSpace(*p)) ++p;
    return p;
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

  // Whether the text at `p` begins with `guess`; never for an empty guess.
  bool Begins(const char* p, std::string_view guess) const {
    const std::size_t n = guess.size();
    return n != 0 && static_cast<std::size_t>(end_ - p) >= n && SameBytes(p, guess.data(), n);
  }

  // Where a string stands, for the handler.
  enum class Place { kKey, kValue, kMemberValue, kElement };

  // REQUIRES: `p` is at the opening quote. Gives the string to the handler as what it is at
  // `kPlace`; returns the byte after the closing quote, or nullptr when the string is not plain
  // or the handler stopped.
  template <Place kPlace>
  const char* ReadString(const char* p) {
    const char* start = p + 1;
    const char* end = PlainRunEnd(start);
    if (*end != '"') return nullptr;
    const auto size = static_cast<rapidjson::SizeType>(end - start);
    bool taken;
    if constexpr (kPlace == Place::kKey) {
      taken = handler_.Key(start, size, false);
    } else if constexpr (kPlace == Place::kMemberValue && PlacesStrings<Handler>::value) {
      taken = handler_.MemberString(start, size);
    } else if constexpr (kPlace == Place::kElement && PlacesStrings<Handler>::value) {
      taken = handler_.ElementString(start, size);
    } else {
      taken = handler_.String(start, size, false);
    }
    return taken ? end + 1 : nullptr;
  }

  // A member's value or an element at `p`: mostly a string, read here without the call of
  // Value. The byte after the value, or nullptr.
  template <Place kPlace>
  const char* ReadMemberValue(const char* p) {
    if (*p == '"') return ReadString<kPlace>(p);
    at_ = p;
    return Value() ? at_ : nullptr;
  }

  // The value at at_, leaving at_ after it.
  bool Value() {
    switch (*at_) {
      case '{':
        return Object();
      case '[':
        return Array();
      case '"': {
        const char* after = ReadString<Place::kValue>(at_);
        if (!after) return false;
        at_ = after;
        return true;
      }
      default:
        return false;
    }
  }

  // The member name at `p`, after the value before it (or the opening brace when kFirst),
  // with the colon after it: the byte after the colon, or nullptr. A member the handler
  // guessed is compared whole with its separators, at once, rather than scanned for its end
  // byte by byte and its separators one by one.
  template <bool kFirst>
  const char* ReadMemberName(const char* p) {
    if constexpr (GuessesMembers<Handler>::value) {
      std::string_view framed = handler_.LikelyMember();
      if (kFirst && !framed.empty()) framed.remove_prefix(1);
      if (Begins(p, framed)) {
        constexpr std::size_t kNameAt = kFirst ? 1 : 2;
        const auto size = static_cast<rapidjson::SizeType>(framed.size() - kNameAt - 2);
        return handler_.LikelyMemberRead(p + kNameAt, size) ? p + framed.size() : nullptr;
      }
    }
    if (!kFirst) {
      if (*p != ',') return nullptr;
      p = SkipSpace(p + 1);
    }
    if (*p != '"') return nullptr;
    p = ReadString<Place::kKey>(p);
    if (!p) return nullptr;
    p = SkipSpace(p);
    return *p == ':' ? p + 1 : nullptr;
  }

  // Nesting is bounded by the handler, which stops the reading past the depth it takes.
  // REQUIRES: at_ is at the opening brace.
  bool Object() {
    const char* p = at_ + 1;
    at_ = p;
    if (!handler_.StartObject()) return false;
    p = SkipSpace(p);
    rapidjson::SizeType members = 0;
    if (*p == '}') {
      at_ = p + 1;
      return handler_.EndObject(members);
    }
    const char* after_name = ReadMemberName<true>(p);
    for (;;) {
      if (!after_name) return false;
      p = ReadMemberValue<Place::kMemberValue>(SkipSpace(after_name));
      if (!p) return false;
      ++members;
      p = SkipSpace(p);
      // A guess is tried before the closing brace: most members are followed by another.
      after_name = ReadMemberName<false>(p);
      if (!after_name && *p == '}') {
        at_ = p + 1;
        return handler_.EndObject(members);
      }
    }
  }

  // REQUIRES: at_ is at the opening bracket.
  bool Array() {
    const char* p = at_ + 1;
    at_ = p;
    if (!handler_.StartArray()) return false;
    p = SkipSpace(p);
    rapidjson::SizeType elements = 0;
    if (*p == ']') {
      at_ = p + 1;
      return handler_.EndArray(elements);
    }
    for (;;) {
      p = ReadMemberValue<Place::kElement>(p);
      if (!p) return false;
      ++elements;
      p = SkipSpace(p);
      if (*p == ',') {
        p = SkipSpace(p + 1);
      } else if (*p == ']') {
        at_ = p + 1;
        return handler_.EndArray(elements);
      } else {
        return false;
      }
    }
  }

  const char* at_;   // where the value being read starts, or after the one read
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
