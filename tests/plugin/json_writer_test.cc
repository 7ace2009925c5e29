#include "plugin/json_writer.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/output_buffer.h"

namespace tessel {
namespace {

// A member written with its framed name (or given whole) gives the bytes of its quoted name
// and its value written one after the other, whatever its place in the object and whether or
// not the value needs escapes; a buffer too small for the text still counts every byte.
TEST(JsonWriterTest, FramedMembersWriteWhatNameAndValueWrite) {
  struct Member {
    std::string_view framed;  // the quoted name between a comma and a colon
    std::string_view text;
    int truth;  // -1: a text member; 0 or 1: a false or true one; 2: text is the value's JSON
  };
  struct Case {
    std::vector<Member> members;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "{}"},
      {{{",\"HRG\":", "EB10A", -1}}, R"({"HRG":"EB10A"})"},
      {{{",\"Id\":", "", -1}, {",\"Success\":", "", 1}, {",\"Success\":", "", 0}},
       R"({"Id":"","Success":true,"Success":false})"},
      {{{",\"A\":", "a \"quoted\" \\ code", -1}, {",\"B\":", "tab\there", -1}},
       R"({"A":"a \"quoted\" \\ code","B":"tab\there"})"},
      {{{",\"Bytes\":", "\xC3\xA9\xFF", -1}}, "{\"Bytes\":\"\xC3\xA9\xFF\"}"},
      // A member given whole, first and later.
      {{{",\"Success\":", "true", 2}, {",\"Id\":", "1", -1}, {",\"Success\":", "false", 2}},
       R"({"Success":true,"Id":"1","Success":false})"},
      // Texts about the length that goes with its name in one piece, and a name too long to.
      {{{",\"A\":", "1234567", -1}, {",\"B\":", "12345678", -1}, {",\"C\":", "123\"567", -1}},
       R"({"A":"1234567","B":"12345678","C":"123\"567"})"},
      {{{",\"AMemberNameOfMoreThanThirtyTwoBytes\":", "X", -1}},
       R"({"AMemberNameOfMoreThanThirtyTwoBytes":"X"})"},
  };
  for (const Case& c : cases) {
    for (std::size_t capacity : {std::size_t{256}, std::size_t{6}, std::size_t{20}}) {
      std::vector<char> at_once(capacity), by_halves(capacity);
      OutputBuffer out_at_once(at_once.data(), capacity);
      OutputBuffer out_by_halves(by_halves.data(), capacity);
      JsonWriter one(out_at_once);
      JsonWriter two(out_by_halves);
      one.StartObject();
      two.StartObject();
      for (const Member& member : c.members) {
        if (member.truth < 0) {
          one.FramedMember(member.framed, member.text);
          two.Raw(QuotedNameOf(member.framed), rapidjson::kStringType);
          two.Text(member.text);
        } else if (member.truth == 2) {
          one.FramedWholeMember(std::string(member.framed) + std::string(member.text));
          two.Raw(QuotedNameOf(member.framed), rapidjson::kStringType);
          two.Raw(member.text, rapidjson::kTrueType);
        } else {
          one.FramedBoolMember(member.framed, member.truth == 1);
          two.Raw(QuotedNameOf(member.framed), rapidjson::kStringType);
          two.Bool(member.truth == 1);
        }
      }
      one.EndObject();
      two.EndObject();
      const int32_t count = out_at_once.Finish();
      EXPECT_EQ(count, out_by_halves.Finish());
      EXPECT_EQ(std::string(at_once.data()), std::string(by_halves.data()));
      if (capacity > c.expected.size()) {
        EXPECT_EQ(static_cast<std::size_t>(count), c.expected.size() + 1);
        EXPECT_EQ(std::string(at_once.data()), c.expected);
      } else {
        EXPECT_EQ(static_cast<std::size_t>(count), c.expected.size());  // the NUL is not counted
      }
    }
  }
}

}  // namespace
}  // namespace tessel
