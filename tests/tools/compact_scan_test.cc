// The readers of the compact form against the streaming readers they stand in for: wherever a
// compact reader takes a text, what it read is what ScanAnswer or ScanRequestGroup reads from
// the same text, so the run summary counts the same whichever read it; and the answers the
// plug-in writes, of every method, are all taken, so that the streaming reader is the
// exception.
#include "compact_scan.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "answer_scan.h"
#include "support/test_paths.h"

namespace tessel::tools {
namespace {

using tessel::testing::SourceDir;

// The facts as one line of text, so that a difference shows what it is.
template <typename Facts>
std::string Described(const Facts& facts) {
  std::string text = facts.has_success ? (facts.success ? "success" : "failure") : "no success";
  if (facts.has_spell_hrg) text.append(" spell HRG ").append(facts.spell_hrg);
  text.append(" episode HRGs [");
  for (const auto& hrg : facts.episode_hrgs) text.append(hrg).append(";");
  text.append("] days ").append(facts.spell_days);
  text.append(" episodes ").append(facts.spell_episodes).append(" errors [");
  for (const auto& [field, message] : facts.errors) {
    text.append(field).append(": ").append(message).append(";");
  }
  return text.append("]");
}

// Whether the compact reader took `text`, having checked that what it read is the full reader's.
bool TakenAlike(std::string_view text) {
  AnswerFacts full;
  ScanAnswer(text, &full);
  AnswerFactViews compact;
  const bool taken = ScanCompactAnswer(text, &compact);
  if (taken) {
    EXPECT_EQ(Described(compact), Described(full)) << text;
  }
  return taken;
}

// The same for the request's "Group".
bool GroupTakenAlike(std::string_view request) {
  std::string full;
  const bool found = ScanRequestGroup(request, &full);
  std::string_view compact;
  const bool taken = ScanCompactRequestGroup(request, &compact);
  if (taken) {
    EXPECT_TRUE(found) << request;
    EXPECT_EQ(compact, full) << request;
  }
  return taken;
}

std::vector<std::string> LinesOf(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".jsonl") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
  }
  return lines;
}

TEST(CompactScanTest, EveryAnswerThePluginWroteIsTakenAndEveryPartOfOneIsReadAlike) {
  const std::vector<std::string> answers =
      LinesOf(SourceDir() + "/tests/tools/example_answers");
  ASSERT_FALSE(answers.empty());
  for (const std::string& answer : answers) {
    EXPECT_TRUE(TakenAlike(answer)) << answer;
    // An answer cut short anywhere, or one byte longer, is another reader's.
    for (std::size_t size = 0; size < answer.size(); ++size) {
      EXPECT_FALSE(TakenAlike(std::string_view(answer).substr(0, size))) << size;
    }
    EXPECT_FALSE(TakenAlike(answer + "\n"));
    EXPECT_FALSE(TakenAlike(answer + std::string(1, '\0')));
  }
}

TEST(CompactScanTest, AnswersOfOtherShapesAreReadAlikeOrLeft) {
  struct Case {
    const char* what;
    std::string_view answer;
    bool taken;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"not a request", "{}", true},
      {"escapes in texts that do not count",
       R"({"Success":false,"Id":"a\"b\u0001\\\/\b\f\n\r\t\u00e9","Episodes":[{"Id":"x\ty",)"
       R"("Success":false,"Errors":[{"Field":"Age","Message":"is invalid","Value":"a\"b",)"
       R"("Index":""}],"HRG":"UZ01Z"}]})",
       true},
      {"members in another order",
       R"({"Episodes":[{"Errors":[{"Message":"m","Value":"","Field":"f"}],"HRG":"B"}],)"
       R"("EpiCount":"1","HRG":"A","Errors":[{"Field":"g"},{}],"Success":true,"EpiDur":"7"})",
       true},
      {"repeated members",
       R"({"Success":true,"Success":false,"HRG":"A","HRG":"B","Episodes":[{"HRG":"C",)"
       R"("HRG":"D"}],"Episodes":[{"HRG":"E"}],"Errors":[{"Field":"a","Field":"b"}]})",
       true},
      {"members of other types",
       R"({"Success":"true","HRG":true,"Errors":"none","Episodes":null,"EpiDur":["3"],)"
       R"("EpiCount":false,"Episodes":[{"HRG":["X"],"Errors":null}]})",
       true},
      {"an episode's own members that only the answer's count",
       R"({"Success":true,"Episodes":[{"Success":false,"EpiDur":"4","EpiCount":"2",)"
       R"("HRG":"X","Field":"f"},{}]})",
       true},
      {"non-ASCII bytes", "{\"HRG\":\"\xC3\xA9\xFF\",\"Success\":true}", true},
      {"an escape in a message", R"({"Errors":[{"Field":"f","Message":"is \"odd\""}]})", false},
      {"an escape in an HRG", R"({"Success":true,"HRG":"U\u005A01Z"})", false},
      {"an escape in a name", R"({"Succ\u0065ss":true})", false},
      {"white space", R"({"Success": true, "HRG":"X"})", false},
      {"white space first", R"( {"Success":true})", false},
      {"a number", R"({"Success":true,"Days":3,"HRG":"X"})", false},
      {"an object where none is written", R"({"Success":true,"X":{"HRG":"Y"}})", false},
      {"an error that is not an object", R"({"Errors":["x",{"Field":"f"}]})", false},
      {"an episode that is not an object", R"({"Episodes":[["x"],{"HRG":"A"}]})", false},
      {"an error member that is not a string", R"({"Errors":[{"Field":null}]})", false},
      {"a byte below 0x20 in a text", "{\"Success\":true,\"Id\":\"a\tb\",\"HRG\":\"X\"}", false},
      {"a byte below 0x20 near the end", "{\"Id\":\"\x01\",\"HRG\":\"A\"}", false},
      {"a NUL in a text", "{\"Success\":true,\"Id\":\"a\0b\",\"HRG\":\"X\"}"sv, false},
      {"a surrogate pair", R"({"Success":true,"Id":"\ud83d\ude00","HRG":"X"})", false},
      {"half a surrogate pair", R"({"Success":true,"Id":"\ud83d","HRG":"X"})", false},
      {"a lone low surrogate", R"({"Success":true,"Id":"\ude00","HRG":"X"})", false},
      {"an unknown escape", R"({"Success":true,"Id":"\x","HRG":"X"})", false},
      {"a short \\u escape", R"({"Success":true,"Id":"\u12","HRG":"X"})", false},
      {"text after the answer", R"({"Success":true,"HRG":"A"}garbage)", false},
      {"two answers", R"({"Success":true}{"Success":false})", false},
      {"a misspelt word", R"({"Success":tru,"HRG":"X"})", false},
      {"an array", R"([{"Success":true}])", false},
      {"a string", R"("Success")", false},
      {"nothing", "", false},
      {"not JSON", "not json", false},
      {"a comma too many", R"({"Success":true,})", false},
      {"an empty member", R"({"Success":true,,"HRG":"X"})", false},
      {"no colon", R"({"Success"true})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakenAlike(c.answer), c.taken) << c.what;
  }
}

TEST(CompactScanTest, EveryExampleRequestsGroupIsTaken) {
  const std::vector<std::string> requests = LinesOf(SourceDir() + "/examples");
  ASSERT_FALSE(requests.empty());
  for (const std::string& request : requests) EXPECT_TRUE(GroupTakenAlike(request)) << request;
}

TEST(CompactScanTest, RequestsOfOtherShapesGiveTheirGroupAlikeOrAreLeft) {
  struct Case {
    std::string_view request;
    bool taken;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {R"({"Group":"APC","Spell":{}})", true},
      {R"({"Group":""})", true},
      {R"({"Group":"APC","Group":"NAC"})", true},  // the first one counts
      {R"({"Group":"APC")", true},                 // read no further than the group
      {R"({"Group":"APC"} and more)", true},
      {"{\"Group\":\"\xC3\xA9\"}", true},
      {R"({"Group":"A\"PC"})", false},
      {R"({"Group":"AP)", false},
      {R"({"Group":)", false},
      {R"({"Group":1})", false},
      {R"({"Group":null,"Group":"APC"})", false},
      {R"({ "Group":"APC"})", false},
      {R"({"Group" :"APC"})", false},
      {R"({"Spell":{},"Group":"NAC"})", false},
      {R"({"Spell":{"Group":"NAC"}})", false},
      {R"([{"Group":"APC"}])", false},
      {"{\"Group\":\"A\tB\"}", false},
      {"{\"Group\":\"A\0B\"}"sv, false},
      {"", false},
      {"not json", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupTakenAlike(c.request), c.taken) << c.request;
  }
}

}  // namespace
}  // namespace tessel::tools
