// The compact JSON writer shared by the response and the schema: rapidjson's Writer over an
// OutputBuffer, so text goes straight into the caller's buffer. Strings are written byte for
// byte (no encoding check): quote, reverse solidus and control bytes are escaped, bytes of 0x80
// and above are copied unchanged.
#ifndef TESSEL_PLUGIN_JSON_WRITER_H_
#define TESSEL_PLUGIN_JSON_WRITER_H_

#include <string_view>

#include <rapidjson/writer.h>

#include "plugin/output_buffer.h"

namespace tessel {

using JsonWriter = rapidjson::Writer<OutputBuffer>;

inline void WriteKey(JsonWriter& writer, std::string_view key) {
  writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

inline void WriteString(JsonWriter& writer, std::string_view text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

inline void WriteMember(JsonWriter& writer, std::string_view key, std::string_view text) {
  WriteKey(writer, key);
  WriteString(writer, text);
}

}  // namespace tessel

#endif  // TESSEL_PLUGIN_JSON_WRITER_H_
