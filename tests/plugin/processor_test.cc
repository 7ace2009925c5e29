#include "plugin/processor.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace tessel {
namespace {

constexpr const char* kUnknown =
    R"({"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"})";

std::string Answer(Processor& processor, const char* request, std::size_t capacity = 1 << 16,
                   int32_t* count = nullptr) {
  std::vector<char> buffer(capacity, 'x');
  int32_t n = processor.Process(0, request, buffer.data(), buffer.size());
  if (count) *count = n;
  return std::string(buffer.data());
}

TEST(ProcessorTest, UnknownMethodListsTheEpisodesWithoutOutputs) {
  Processor processor;
  const char* request =
      R"({"Group":"RENAL","ExtraEpisodeItems":["RenalBBV"],"Spell":{"Id":"S1","Episodes":[{"Id":"E1","RenalMod":"HD"}]}})";
  EXPECT_EQ(Answer(processor, request),
            std::string(R"({"Success":false,"Errors":[)") + kUnknown +
                R"(],"Episodes":[{"Id":"E1","Success":false}]})");
}

TEST(ProcessorTest, WrongShapesGetOrderlyAnswers) {
  Processor processor;
  const std::string unknown_no_episodes =
      std::string(R"({"Success":false,"Errors":[)") + kUnknown + R"(],"Episodes":[]})";
  struct Case {
    const char* request;
    std::string answer;
  } cases[] = {
      {"[1,2]", "{}"},
      {"\"text\"", "{}"},
      {"not json", "{}"},
      {"", "{}"},
      {R"({"Spell":{}})", unknown_no_episodes},
      {R"({"Group":5,"Spell":{}})", unknown_no_episodes},
      {R"({"Group":"nrd"})", unknown_no_episodes},
      {R"({"Group":"NRD","Spell":[1]})", unknown_no_episodes},
      {R"({"Group":"X","Spell":{"Episodes":"no","Episodes2":[1,{"Id":"2"}]}})",
       std::string(R"({"Success":false,"Errors":[)") + kUnknown +
           R"(],"Episodes":[{"Success":false},{"Id":"2","Success":false}]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(processor, c.request), c.answer) << c.request;
}

TEST(ProcessorTest, NullOrUnparsableTextAnswersAnEmptyObject) {
  Processor processor;
  int32_t count = 0;
  std::vector<char> buffer(300, 'x');
  EXPECT_EQ(processor.Process(0, nullptr, buffer.data(), buffer.size()), 3);
  EXPECT_STREQ(buffer.data(), "{}");
  EXPECT_EQ(Answer(processor, "{\"Group\":", 300, &count), "{}");
  EXPECT_EQ(count, 3);
}

TEST(ProcessorTest, CapacityBelowTheMinimumWritesNothing) {
  Processor processor;
  std::vector<char> buffer(255, 'x');
  EXPECT_EQ(processor.Process(0, "{}", buffer.data(), 255), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(processor.Process(0, "{}", nullptr, 4096), 0);
  std::vector<char> enough(256, 'x');
  EXPECT_GT(processor.Process(0, "{}", enough.data(), 256), 0);
}


TEST(ProcessorTest, AnswersOfCapacityMinusOneAndCapacityBytes) {
  Processor processor;
  const std::size_t capacity = 300;
  // The unknown-method answer does not show the spell id; episodes' ids are shown instead.
  auto request_for = [&](std::size_t size) {
    std::string base = R"({"Group":"none","Spell":{"Episodes":[{"Id":""}]}})";
    std::string answer = Answer(processor, base.c_str());
    std::string id(size - answer.size(), 'a');
    return R"({"Group":"none","Spell":{"Episodes":[{"Id":")" + id + R"("}]}})";
  };
  std::string fits = request_for(capacity - 1);
  std::vector<char> buffer(capacity, 'x');
  EXPECT_EQ(processor.Process(0, fits.c_str(), buffer.data(), capacity),
            static_cast<int32_t>(capacity));
  EXPECT_EQ(std::strlen(buffer.data()), capacity - 1);
  EXPECT_EQ(buffer[capacity - 2], '}');

  std::string cut = request_for(capacity);
  std::fill(buffer.begin(), buffer.end(), 'x');
  EXPECT_EQ(processor.Process(0, cut.c_str(), buffer.data(), capacity),
            static_cast<int32_t>(capacity));
  EXPECT_EQ(buffer[capacity - 1], '\0');
  EXPECT_EQ(buffer[capacity - 2], ']');  // the final brace gave way to the NUL
}

TEST(ProcessorTest, EscapesControlBytesAndCopiesHighBytes) {
  Processor processor;
  std::string request = "{\"Group\":\"none\",\"Spell\":{\"Episodes\":[{\"Id\":"
                        "\"q\\\"b\\\\\\u0000\\u0001\\u001f\\b\\t\\n\\f\\r/\xC3\xA9\x80\xFF\x7F\"}]}}";
  std::string answer = Answer(processor, request.c_str());
  EXPECT_NE(answer.find("\"Id\":\"q\\\"b\\\\\\u0000\\u0001\\u001F\\b\\t\\n\\f\\r/\xC3\xA9\x80\xFF\x7F\""),
            std::string::npos)
      << answer;
}

TEST(ProcessorTest, FailedLoadRefusesGroupingAndEmptiesTheSchemaModes) {
  Processor processor;
  EXPECT_FALSE(processor.Prepare("/nonexistent/folder/"));
  EXPECT_FALSE(processor.Prepare(nullptr));
  std::vector<char> buffer(1024);
  int32_t count = processor.GetSchema(buffer.data(), buffer.size());
  const std::string empty_schema =
      R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})";
  EXPECT_EQ(std::string(buffer.data()), empty_schema);
  EXPECT_EQ(count, static_cast<int32_t>(empty_schema.size() + 1));
}

TEST(ProcessorTest, SchemaIsCutToAnyCapacity) {
  Processor processor;
  std::vector<char> buffer(10, 'x');
  int32_t count = processor.GetSchema(buffer.data(), buffer.size());
  EXPECT_GE(count, 10);
  EXPECT_STREQ(buffer.data(), R"({"SchemaH)");
  EXPECT_GT(processor.GetSchema(nullptr, 0), 0);
}

}  // namespace
}  // namespace tessel
