// The two ways the tabular layer writes a text: as a JSON string for the plug-in's reader, and
// as a CSV field for the tables. Both keep every byte: JSON escapes only what its grammar
// forbids inside a string (the quote, the reverse solidus, bytes below 0x20), so that bytes
// that are not UTF-8 reach the plug-in, and come back in its answers, as they were.
#ifndef TESSEL_TOOLS_TABULAR_TEXT_CELLS_H_
#define TESSEL_TOOLS_TABULAR_TEXT_CELLS_H_

#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <initializer_list>
#include <string>
#include <string_view>

namespace tessel::tabular {

// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string* out, std::string_view text);

// Copies `text` to `at` (an empty text, whose bytes may be null, copies nothing); returns the
// end of the copy.
inline char* CopyText(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The most bytes WriteJsonString writes for a text of `size` bytes.
constexpr std::size_t JsonStringBound(std::size_t size) { return 2 + 6 * size; }
// Writes `text` as AppendJsonString appends it, at `at`, which has room for
// JsonStringBound(text.size()) bytes; returns the end of what it wrote.
char* WriteJsonString(char* at, std::string_view text);

// Appends `text` as one CSV field: quoted (with doubled quotes) when it holds the delimiter, a
// quote or a line end, or starts with a byte-order mark, so that a reader gets it back as is.
void AppendCsvField(std::string* out, std::string_view text, char delimiter);

// The most bytes WriteCsvField writes for a text of `size` bytes.
constexpr std::size_t CsvFieldBound(std::size_t size) { return 2 + 2 * size; }
// Writes `text` as AppendCsvField appends it, at `at`, which has room for
// CsvFieldBound(text.size()) bytes; returns the end of what it wrote.
char* WriteCsvField(char* at, std::string_view text, char delimiter);

// Writes JSON strings as WriteJsonString does, a text with no byte to escape copied in line as
// a look-up a byte tells so: the fields of an extract's row are mostly codes of a few bytes,
// for which the call costs about as much as the copy.
class JsonStringWriter {
 public:
  JsonStringWriter() {
    for (int c = 0; c < 0x20; ++c) escaped_[c] = true;
    escaped_[static_cast<unsigned char>('"')] = escaped_[static_cast<unsigned char>('\\')] = true;
  }

  // As WriteJsonString(at, text). REQUIRES: `at` has room for JsonStringBound(text.size()).
  char* Write(char* at, std::string_view text) const {
    char* const start = at;
    *at++ = '"';
    for (char c : text) {
      if (escaped_[static_cast<unsigned char>(c)]) return WriteJsonString(start, text);
      *at++ = c;
    }
    *at++ = '"';
    return at;
  }

 private:
  bool escaped_[256] = {};
};

// Writes CSV fields as WriteCsvField does, a field that holds none of the bytes that may need
// it quoted (the delimiter, a quote, a line end, the first byte of a byte-order mark) copied as
// a look-up a byte tells so, in line: most cells of the tables are a few such bytes, for which
// a call and a copy by memcpy cost more than the copy.
class CsvFieldWriter {
 public:
  explicit CsvFieldWriter(char delimiter) : delimiter_(delimiter) {
    for (char c : {delimiter, '"', '\n', '\r', '\xEF'}) {
      quoted_[static_cast<unsigned char>(c)] = true;
    }
  }

  // As WriteCsvField(at, text, delimiter). REQUIRES: `at` has room for
  // CsvFieldBound(text.size()).
  char* Write(char* at, std::string_view text) const {
    char* const start = at;
    const char* from = text.data();
    const char* const end = from + text.size();
#ifdef __SSE2__
    // A long cell (an error's message) sixteen bytes at a time.
    if (end - from >= 16) {
      const __m128i stops[] = {_mm_set1_epi8(delimiter_), _mm_set1_epi8('"'),
                               _mm_set1_epi8('\n'), _mm_set1_epi8('\r'),
                               _mm_set1_epi8(static_cast<char>(0xEF))};
      for (; end - from >= 16; from += 16, at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i hits = _mm_cmpeq_epi8(bytes, stops[0]);
        for (int i = 1; i < 5; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, stops[i]));
        if (_mm_movemask_epi8(hits) != 0) return WriteCsvField(start, text, delimiter_);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
      }
    }
#endif
    for (; from != end; ++from) {
      const char c = *from;
      if (quoted_[static_cast<unsigned char>(c)]) return WriteCsvField(start, text, delimiter_);
      *at++ = c;
    }
    return at;
  }

 private:
  char delimiter_;
  bool quoted_[256] = {};
};

}  // namespace tessel::tabular

#endif  // TESSEL_TOOLS_TABULAR_TEXT_CELLS_H_
