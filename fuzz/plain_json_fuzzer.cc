// Fuzzes the reader of plain request text against rapidjson's reader, which it stands in for.
// Input: one byte that chooses how the handler guesses member names (0: never; otherwise a
// name seen before, chosen by the byte), then the text (cut at its first NUL, as the plug-in
// is given it). Whenever the plain reader says it read the whole text, rapidjson, run as the
// request reader runs it, must read it too and give the same events one for one; and a guess
// must never change an event. A text the plain reader leaves is rapidjson's alone, so nothing
// is asked of it then, beyond what the sanitizers ask of every byte read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/reader.h>

#include "fuzz_inputs.h"
#include "plugin/plain_json_reader.h"

namespace {

using tessel::fuzz::Fail;

// Deeper than this the handler stops the reading, as the request reader does, since both
// readers descend by recursion.
constexpr std::size_t kMaxDepth = 128;

// Writes each event down; with guesses on, offers the name of an earlier member each time.
class EventLog : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EventLog> {
 public:
  explicit EventLog(unsigned guess) : guess_(guess) {}

  bool Default() { return Note("scalar"); }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
    return Note("number " + std::string(str, length));
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    return Note("string " + std::string(str, length));
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    names_.emplace_back(str, length);
    return Note("key " + std::string(str, length));
  }
  bool StartObject() { return Deeper() && Note("{") && Open('{'); }
  bool EndObject(rapidjson::SizeType members) {
    --depth_;
    Close();
    return Note("} " + std::to_string(members));
  }
  bool StartArray() { return Deeper() && Note("[") && Open('['); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    Close();
    return Note("] " + std::to_string(elements));
  }

  // A string by its place: the plain reader asks only a handler that has these, and the place
  // it names must be the one the string stands in.
  bool MemberString(const char* str, rapidjson::SizeType length) {
    if (open_.empty() || open_.back() != '{') Fail("a member's value outside an object");
    return String(str, length, false);
  }
  bool ElementString(const char* str, rapidjson::SizeType length) {
    if (open_.empty() || open_.back() != '[') Fail("an element outside an array");
    return String(str, length, false);
  }

  // Guessing: the plain reader asks only a handler that has these. Every name the plain
  // reader gave is plain, so it may be offered framed as it is.
  std::string_view LikelyMember() {
    if (guess_ == 0 || names_.empty()) return {};
    guessed_ = names_[guess_ % names_.size()];
    framed_ = ",\"" + guessed_ + "\":";
    return framed_;
  }
  bool LikelyMemberRead(const char* str, rapidjson::SizeType length) {
    if (std::string_view(str, length) != guessed_) Fail("the guess taken is not the name read");
    return Key(str, length, false);
  }

  const std::vector<std::string>& events() const { return events_; }

 private:
  bool Deeper() { return ++depth_ <= kMaxDepth; }
  bool Open(char bracket) {
    open_.push_back(bracket);
    return true;
  }
  void Close() {
    if (!open_.empty()) open_.pop_back();
  }
  bool Note(std::string event) {
    events_.push_back(std::move(event));
    return true;
  }

  unsigned guess_;
  std::size_t depth_ = 0;
  std::string guessed_;
  std::string framed_;
  std::string open_;  // the brackets of the objects and arrays being read, innermost last
  std::vector<std::string> names_;
  std::vector<std::string> events_;
};

// The same log without the guessing members, for rapidjson.
class PlainLog : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PlainLog> {
 public:
  bool Default() { return log_.Default(); }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool copy) {
    return log_.RawNumber(str, length, copy);
  }
  bool String(const char* str, rapidjson::SizeType length, bool copy) {
    return log_.String(str, length, copy);
  }
  bool Key(const char* str, rapidjson::SizeType length, bool copy) {
    return log_.Key(str, length, copy);
  }
  bool StartObject() { return log_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) { return log_.EndObject(members); }
  bool StartArray() { return log_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return log_.EndArray(elements); }

  const std::vector<std::string>& events() const { return log_.events(); }

 private:
  EventLog log_{0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned guess = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text.resize(std::string_view(text.c_str()).size());

  EventLog plain(guess);
  if (!tessel::ReadPlainJson(text.c_str(), plain)) return 0;

  std::string copy = text;
  rapidjson::InsituStringStream stream(&copy[0]);
  rapidjson::Reader reader;
  PlainLog full;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  if (reader.Parse<kFlags>(stream, full).IsError()) {
    Fail("the plain reader took a text rapidjson refuses", text);
  }
  if (plain.events() != full.events()) Fail("the plain reader's events differ", text);
  return 0;
}
