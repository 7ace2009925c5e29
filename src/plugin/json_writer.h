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

  // A member of the object being written, its name given as `framed`: the name as quoted,
  // escaped JSON text between a comma and a colon (,"HRG":), see FramedName. The bytes are
  // those of Raw(name, kStringType) then Text(text). Most of an answer is such members, so the
  // separators are put with the name in one piece rather than decided for each half.
  // REQUIRES: an object is open and its next value is a member name.
  // Always inlined: the output plan writes most of an answer through here, and a call costs
  // about as much as the member.
  __attribute__((always_inline)) void FramedMember(std::string_view framed,
                                                   std::string_view text) {
    Level* level = OpenMember();
    const std::string_view name = level->valueCount > 0 ? framed : framed.substr(1);
    if (framed.size() > kLongestFramedName || !os_->PutPrefixedQuotedPlain(name, text)) {
      PutMemberApart(name, text);
    }
    level->valueCount += 2;
  }
  // A member given whole as JSON text after the comma before it, ,"Success":true: for a member
  // of a fixed name whose few values are known beforehand, put in one piece.
  // REQUIRES: an object is open and its next value is a member name.
  void FramedWholeMember(std::string_view framed_member) {
    Level* level = OpenMember();
    os_->Put(level->valueCount > 0 ? framed_member : framed_member.substr(1));
    level->valueCount += 2;
  }
  // The same for a member whose value is true or false.
  void FramedBoolMember(std::string_view framed, bool value) {
    Level* level = StartFramedMember(framed);
    os_->Put(value ? std::string_view("true") : std::string_view("false"));
    level->valueCount += 2;
  }

 private:
  // Framed names up to this size go with their value in one piece.
  static constexpr std::size_t kLongestFramedName = 32;

  // The level of the object whose next member is being written.
  Level* OpenMember() {
    RAPIDJSON_ASSERT(level_stack_.GetSize() != 0);
    Level* level = level_stack_.template Top<Level>();
    RAPIDJSON_ASSERT(!level->inArray && level->valueCount % 2 == 0);
    return level;
  }
  // Puts the member's name with the separators around it (no comma before the first member);
  // the caller puts the value and counts both halves in the returned level.
  Level* StartFramedMember(std::string_view framed) {
    Level* level = OpenMember();
    os_->Put(level->valueCount > 0 ? framed : framed.substr(1));
    return level;
  }
  // A member whose name is long, whose text is long or needs an escape, or that may not fit:
  // kept out of the way of the rest.
  __attribute__((noinline)) void PutMemberApart(std::string_view name, std::string_view text) {
    os_->Put(name);
    PutText(text);
  }
  // A string value without its separator, as Text writes it.
  void PutText(std::string_view text) {
    if (!os_->PutQuotedPlain(text)) {
      WriteString(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
  }
};

// The quoted name inside a framed one: "HRG" of ,"HRG":.
constexpr std::string_view QuotedNameOf(std::string_view framed) {
  return framed.substr(1, framed.size() - 2);
}

inline void WriteKey(JsonWriter& writer, std::string_view key) { writer.Text(key); }

inline void WriteString(JsonWriter& writer, std::string_view text) { writer.Text(text); }

inline void WriteMember(JsonWriter& writer, std::string_view key, std::string_view text) {
  WriteKey(writer, key);
  WriteString(writer, text);
}

}  // namespace tessel

#endif  // TESSEL_PLUGIN_JSON_WRITER_H_
