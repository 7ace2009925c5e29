#include "tabular/text_cells.h"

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
  const std::size_t start = out->size();
  out->resize(start + JsonStringBound(text.size()));
  char* end = WriteJsonString(out->data() + start, text);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

char* WriteJsonString(char* at, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  *at++ = '"';
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kEscape.escape[c]) continue;
    at = CopyText(at, std::string_view(text.data() + plain, i - plain));
    plain = i + 1;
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
  if (plain < text.size()) at = CopyText(at, text.substr(plain));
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
