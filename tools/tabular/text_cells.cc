#include "tabular/text_cells.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessel::tabular {

namespace {

// Bytes that a JSON string cannot hold as they are.
struct EscapeTable {
  bool escape[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) escape[c] = true;
    escape[static_cast<unsigned char>('"')] = true;
    escape[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr EscapeTable kEscape;

}  // namespace

void AppendJsonString(std::string* out, std::string_view text) {
  // Most texts need no escape: appended as they are, rather than into room made for six
  // bytes a byte, which the string clears first.
  bool plain = true;
  for (char c : text) {
    if (kEscape.escape[static_cast<unsigned char>(c)]) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out->push_back('"');
    out->append(text);
    out->push_back('"');
    return;
  }
  const std::size_t start = out->size();
  out->resize(start + JsonStringBound(text.size()));
  char* end = WriteJsonString(out->data() + start, text);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

char* WriteJsonString(char* at, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  *at++ = '"';
  const char* from = text.data();
  const char* const end = from + text.size();
  // Copied as it is checked, rather than checked and then handed to memcpy: most texts are a
  // code of a few bytes, for which the call costs more than the copy.
#ifdef __SSE2__
  // Sixteen bytes at a time while none needs escaping: the room holds six for each.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i solidus = _mm_set1_epi8('\\');
  const __m128i below = _mm_set1_epi8(0x1F);
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i escapes = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, solidus)),
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, below), below));
    if (_mm_movemask_epi8(escapes) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
    at += 16;
    from += 16;
  }
#endif
  for (; from != end; ++from) {
    const unsigned char c = static_cast<unsigned char>(*from);
    if (!kEscape.escape[c]) {
      *at++ = static_cast<char>(c);
      continue;
    }
    *at++ = '\\';
    switch (c) {
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      case '\n': *at++ = 'n'; break;
      case '\r': *at++ = 'r'; break;
      case '\t': *at++ = 't'; break;
      default:
        at = CopyText(at, "u00");
        *at++ = kHex[c >> 4];
        *at++ = kHex[c & 0xF];
    }
  }
  *at++ = '"';
  return at;
}

void AppendCsvField(std::string* out, std::string_view text, char delimiter) {
  const std::size_t start = out->size();
  out->resize(start + CsvFieldBound(text.size()));
  char* end = WriteCsvField(out->data() + start, text, delimiter);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

char* WriteCsvField(char* at, std::string_view text, char delimiter) {
  bool quote = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
      quote = true;
      break;
    }
  }
  if (!quote) {
    return CopyText(at, text);
  }
  *at++ = '"';
  for (char c : text) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  return at;
}

}  // namespace tessel::tabular
