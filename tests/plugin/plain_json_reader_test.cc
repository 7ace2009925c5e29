#include "plugin/plain_json_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/reader.h>

namespace tessel {
namespace {

// Writes down every event as a line of text; stops the reading at the event numbered
// `stop_at` (counting from 1) when that is not 0.
class EventLog : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EventLog> {
 public:
  explicit EventLog(std::size_t stop_at = 0) : stop_at_(stop_at) {}

  bool Default() { return Note("scalar"); }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
    return Note("number " + std::string(str, length));
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    return Note("string " + std::string(str, length));
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    return Note("key " + std::string(str, length));
  }
  bool StartObject() { return Note("{"); }
  bool EndObject(rapidjson::SizeType members) { return Note("} " + std::to_string(members)); }
  bool StartArray() { return Note("["); }
  bool EndArray(rapidjson::SizeType elements) { return Note("] " + std::to_string(elements)); }

  const std::vector<std::string>& events() const { return events_; }

 private:
  bool Note(std::string event) {
    events_.push_back(std::move(event));
    return events_.size() != stop_at_;
  }
  std::size_t stop_at_;
  std::vector<std::string> events_;
};

// What rapidjson's reader makes of the text, as the request reader runs it.
bool ReadByRapidjson(const std::string& text, EventLog* log) {
  std::string copy = text;
  rapidjson::InsituStringStream stream(&copy[0]);
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  return !reader.Parse<kFlags>(stream, *log).IsError();
}

// A text the plain reader takes gives rapidjson's events, one for one; any other is left to
// rapidjson, whatever it is.
TEST(PlainJsonReaderTest, TakesPlainJsonWithRapidjsonsEventsAndLeavesTheRest) {
  struct Case {
    const char* text;
    bool plain;
  };
  const Case cases[] = {
      {R"({"Group":"APC","Spell":{"Id":"S","Episodes":[{"Id":"1","Diagnosis":["A","B"]}]}})",
       true},
      {" \t\r\n{ \"a\" : [ \"x\" , [ ] , { } ] , \"b\" : { \"c\" : \"\" } }\n ", true},
      {"{}", true},
      {"[]", true},
      {"\"root\"", true},
      {"[[[[\"deep\"]]],{}]", true},
      {"{\"\xC3\xA9\":\"\xFF\x7F /\"}", true},
      {"{\"a\":\"\\\"\"}", false},    // an escape
      {"{\"a\":\"\\u00e9\"}", false},
      {"{\"a\":\"x\ty\"}", false},    // a control byte in a string
      {"{\"a\":1}", false},
      {"{\"a\":-1e5}", false},
      {"{\"a\":true}", false},
      {"{\"a\":null}", false},
      {"", false},
      {"   ", false},
      {"{", false},
      {"{\"a\"}", false},
      {"{\"a\":}", false},
      {"{\"a\":\"x\",}", false},
      {"[\"x\",]", false},
      {"{\"a\":\"x\" \"b\":\"y\"}", false},
      {"{'a':\"x\"}", false},
      {"{\"a\":\"x\"} {}", false},
      {"{\"a\":\"x", false},
      {"[\"x\"}", false},
      {"{\"a\":[\"x\"]]", false},
      {"\xEF\xBB\xBF{}", false},  // a byte order mark is not whitespace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EventLog plain;
    const bool took = ReadPlainJson(c.text, plain);
    EXPECT_EQ(took, c.plain);
    if (!took) continue;
    EventLog full;
    ASSERT_TRUE(ReadByRapidjson(c.text, &full));
    EXPECT_EQ(plain.events(), full.events());
  }
}

// A handler that stops the reading, at any event, leaves the text to the caller.
TEST(PlainJsonReaderTest, AHandlerThatStopsEndsTheReading) {
  const char* text = R"({"a":["x",{"b":"y"}],"c":{}})";
  EventLog all;
  ASSERT_TRUE(ReadPlainJson(text, all));
  for (std::size_t stop_at = 1; stop_at <= all.events().size(); ++stop_at) {
    SCOPED_TRACE(stop_at);
    EventLog log(stop_at);
    EXPECT_FALSE(ReadPlainJson(text, log));
    EXPECT_EQ(log.events().size(), stop_at);
  }
}

// Offers the names of `guesses` in turn, framed, one each time the reader asks (before each
// member name, and so also where an object ends).
class GuessingLog : public EventLog {
 public:
  explicit GuessingLog(std::vector<std::string> guesses) : guesses_(std::move(guesses)) {}

  std::string_view LikelyMember() {
    if (next_ >= guesses_.size()) return {};
    offered_ = guesses_[next_++];
    framed_ = ",\"" + offered_ + "\":";
    return framed_;
  }
  bool LikelyMemberRead(const char* str, rapidjson::SizeType length) {
    EXPECT_EQ(std::string(str, length), offered_);
    ++taken_;
    return Key(str, length, false);
  }

  std::size_t taken() const { return taken_; }

 private:
  std::vector<std::string> guesses_;
  std::size_t next_ = 0;
  std::string offered_;
  std::string framed_;
  std::size_t taken_ = 0;
};

// A guess changes no event: it is taken only where the text holds that very name in compact
// form, and any other name, or the same with whitespace around it, is read as it stands.
TEST(PlainJsonReaderTest, AGuessedMemberIsTakenOnlyWhenTheTextHoldsIt) {
  struct Case {
    const char* text;
    std::vector<std::string> guesses;  // offered in turn
    std::size_t taken;
  };
  const Case cases[] = {
      {R"({"Id":"1","SEX":"2","Diagnosis":["A"]})", {"Id", "SEX", "Diagnosis"}, 3},
      {R"({"Id":"1","SEX":"2"})", {"Id", "SE", "x"}, 1},        // a prefix of the name
      {R"({"Id":"1","SE":"2"})", {"Id", "SEX"}, 1},             // longer than the name
      {R"({"Id":"1","SEX":"2"})", {"", "SEX"}, 1},              // no guess, then one
      {R"({ "Id" : "1" , "SEX" :"2"})", {"Id", "SEX"}, 0},      // whitespace around
      {R"({"Id":"1","SEX" :"2"})", {"Id", "SEX"}, 1},
      {R"({"Id":"1"})", {"Id", "SEX"}, 1},                      // a guess at the end
      // Nested objects: the inner one's end asks for a guess too.
      {R"({"a":{"b":"x"},"c":"y"})", {"a", "b", "", "c"}, 3},
      {R"({"a":{"b":"x"},"c":"y"})", {"a", "b", "c", "c"}, 3},
      {R"({"Id":"1","S)", {"Id", "SEX"}, 1},                    // past the end of the text
      {R"({"Id":"1","SEX":)", {"Id", "SEX"}, 2},
      {R"({"Id":"1","SEX":"2",})", {"Id", "SEX", "Id"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EventLog unguessed;
    const bool plain = ReadPlainJson(c.text, unguessed);
    GuessingLog guessed(c.guesses);
    EXPECT_EQ(ReadPlainJson(c.text, guessed), plain);
    EXPECT_EQ(guessed.events(), unguessed.events());
    EXPECT_EQ(guessed.taken(), c.taken);
  }
}

// Marks each string value by the place the reader says it stands in.
class PlacingLog : public EventLog {
 public:
  bool MemberString(const char* str, rapidjson::SizeType length) {
    return String(str, length, false) && Mark("member");
  }
  bool ElementString(const char* str, rapidjson::SizeType length) {
    return String(str, length, false) && Mark("element");
  }
  const std::vector<std::string>& places() const { return places_; }

 private:
  bool Mark(const char* place) {
    places_.push_back(place);
    return true;
  }
  std::vector<std::string> places_;
};

// A string value goes to the handler by its place, a member's value or an element, with the
// events of String; a root string has no such place.
TEST(PlainJsonReaderTest, AStringValueIsGivenByItsPlace) {
  struct Case {
    const char* text;
    std::vector<std::string> places;
  };
  const Case cases[] = {
      {R"({"a":"x","b":["y","z"],"c":{"d":"w"}})", {"member", "element", "element", "member"}},
      {R"([["x"],{"a":"y"},"z"])", {"element", "member", "element"}},
      {R"("root")", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EventLog plain;
    ASSERT_TRUE(ReadPlainJson(c.text, plain));
    PlacingLog placing;
    ASSERT_TRUE(ReadPlainJson(c.text, placing));
    EXPECT_EQ(placing.events(), plain.events());
    EXPECT_EQ(placing.places(), c.places);
  }
}

}  // namespace
}  // namespace tessel
