// The compact JSON writer shared by the response and the schema: rapidjson's Writer over an
// OutputBuffer, so text goes straight into the caller's buffer. Strings are written byte for
// byte (no encoding check): quote, reverse solidus and control bytes are escaped, bytes of 0x80
// and above are copied unchanged.
//
// An answer is mostly short texts that need no escape (codes, dates, member names), so those
// are copied into the buffer in one piece rather than byte by byte through the writer's escape
// table; the bytes are the writer's own either way.
#ifndef TESSEL_PLUGIN_JSON_WRITER_H_
#define TESSEL_PLUGIN_JSON_WRITER_H_

#include <string_view>

#include <rapidjson/writer.h>

#include "plugin/output_buffer.h"

namespace tessel {

class JsonWriter : public rapidjson::Writer<OutputBuffer> {
 public:
  using rapidjson::Writer<OutputBuffer>::Writer;

  // A string value or member name, as String() writes it.
  void Text(std::string_view text) {
    Prefix(rapidjson::kStringType);
    if (!os_->PutQuotedPlain(text)) {
      WriteString(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    EndValue(true);
  }

  // `json` is already JSON text of that type (a quoted, escaped name for kStringType).
  void Raw(std::string_view json, rapidjson::Type type) {
    Prefix(type);
    os_->Put(json);
    EndValue(true);
  }

};

inline void WriteKey(JsonWriter& writer, std::string_view key) { writer.Text(key); }

inline void WriteString(JsonWriter& writer, std::string_view text) { writer.Text(text); }

inline void WriteMember(JsonWriter& writer, std::string_view key, std::string_view text) {
  WriteKey(writer, key);
  WriteString(writer, text);
}

}  // namespace tessel

#endif  // TESSEL_PLUGIN_JSON_WRITER_H_
