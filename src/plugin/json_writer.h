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

  // A member of the object being written whose name is already quoted, escaped JSON text:
  // the bytes of Raw(quoted_key, kStringType) then Text(text). Most of an answer is such
  // members, so the separators are put here at once rather than decided for each half.
  // REQUIRES: an object is open and its next value is a member name.
  void QuotedMember(std::string_view quoted_key, std::string_view text) {
    Level* level = StartQuotedMember(quoted_key);
    PutText(text);
    level->valueCount += 2;
  }
  // The same for a member whose value is true or false.
  void QuotedBoolMember(std::string_view quoted_key, bool value) {
    Level* level = StartQuotedMember(quoted_key);
    os_->Put(value ? std::string_view("true") : std::string_view("false"));
    level->valueCount += 2;
  }

 private:
  // Puts the separator before the member and its name; the caller puts the value and counts
  // both halves in the returned level.
  Level* StartQuotedMember(std::string_view quoted_key) {
    RAPIDJSON_ASSERT(level_stack_.GetSize() != 0);
    Level* level = level_stack_.template Top<Level>();
    RAPIDJSON_ASSERT(!level->inArray && level->valueCount % 2 == 0);
    if (level->valueCount > 0) os_->Put(',');
    os_->Put(quoted_key);
    os_->Put(':');
    return level;
  }
  // A string value without its separator, as Text writes it.
  void PutText(std::string_view text) {
    if (!os_->PutQuotedPlain(text)) {
      WriteString(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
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
