// `tessel group` as a stream: one answer line per input line, in input order, whatever the
// number of jobs, the inputs' shape or how a file is split.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

const std::string kUnknownMethodAnswer =
    "{\"Success\":false,\"Errors\":[{\"Field\":\"PLUGIN\",\"Message\":\"Unknown grouping method, "
    "please use APC/ACC/PCC/NAC/EM/NCC/RENAL\",\"Value\":\"\",\"Index\":\"\",\"Section\":"
    "\"episode\"}],\"Episodes\":[]}";

std::vector<std::string> DataArgs() { return {"group", "--data", SampleDataDir()}; }

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Every answer names the line it answers: requests carry their spell's Id back (or, where the
// answer has no spell Id, their first episode's), and lines that are no request get "{}".
void ExpectAnswersInOrder(const std::vector<WorkloadLine>& lines, const std::string& output) {
  std::vector<std::string> answers = SplitLines(output);
  ASSERT_EQ(answers.size(), lines.size());
  ASSERT_TRUE(output.empty() || output.back() == '\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].episode_id.empty()) {
      EXPECT_EQ(answers[i], "{}") << "line " << i + 1 << ": " << lines[i].text;
      continue;
    }
    rapidjson::Document answer;
    answer.Parse(answers[i].c_str());
    ASSERT_TRUE(answer.IsObject() && answer.HasMember("Episodes") &&
                answer["Episodes"].IsArray() && !answer["Episodes"].Empty())
        << "line " << i + 1 << ": " << answers[i];
    if (answer.HasMember("Id")) {
      EXPECT_EQ(answer["Id"].GetString(), lines[i].spell_id) << "line " << i + 1;
    } else {
      EXPECT_EQ(lines[i].spell_id, "") << "line " << i + 1 << ": " << answers[i];
    }
    const auto& first = answer["Episodes"][0];
    ASSERT_TRUE(first.HasMember("Id") && first["Id"].IsString()) << answers[i];
    EXPECT_EQ(first["Id"].GetString(), lines[i].episode_id) << "line " << i + 1;
  }
}

TEST(GroupStreamTest, EveryLineGetsItsAnswerInOrder) {
  std::vector<WorkloadLine> lines = GenerateWorkload(3000, 7);
  std::string dir = MakeScratchDir("order");
  WriteFileText(dir + "requests.jsonl", WorkloadText(lines));
  for (const char* jobs : {"1", "4"}) {
    ToolResult run = RunTool(With(DataArgs(), {"--quiet", "--jobs", jobs, dir + "requests.jsonl"}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectAnswersInOrder(lines, run.out);
  }
}

// Blank lines and lines that are not requests are answered "{}", and a last line without a
// line feed is a line like any other.
TEST(GroupStreamTest, BlankLinesAndAFinalLineWithoutLineFeed) {
  const std::string unknown = "{\"Group\":\"RENAL\",\"Spell\":{}}";
  const std::string input = "\n" + unknown + "\n   \nnot json\n\n" + unknown;
  const std::string expected =
      "{}\n" + kUnknownMethodAnswer + "\n{}\n{}\n{}\n" + kUnknownMethodAnswer + "\n";
  for (const char* jobs : {"1", "3"}) {
    ToolResult run = RunTool(With(DataArgs(), {"-q", "-j", jobs}), input);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, expected) << "--jobs " << jobs;
  }
  ToolResult empty = RunTool(With(DataArgs(), {"-q"}), "");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "");
}

// The same bytes from one process and from several, from files and from standard input, to
// standard output or to a file.
TEST(GroupStreamTest, JobsAndWaysInAndOutGiveTheSameBytes) {
  std::vector<WorkloadLine> first = GenerateWorkload(1500, 11);
  std::vector<WorkloadLine> second = GenerateWorkload(700, 12);
  std::string dir = MakeScratchDir("same-bytes");
  WriteFileText(dir + "a.jsonl", WorkloadText(first));
  // The second file ends without a line feed.
  std::string second_text = WorkloadText(second);
  second_text.pop_back();
  WriteFileText(dir + "b.jsonl", second_text);

  ToolResult reference =
      RunTool(With(DataArgs(), {"-q", "--jobs", "1", dir + "a.jsonl", dir + "b.jsonl"}));
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  std::vector<WorkloadLine> both = first;
  both.insert(both.end(), second.begin(), second.end());
  ExpectAnswersInOrder(both, reference.out);

  for (const char* jobs : {"2", "4", "7"}) {
    ToolResult files =
        RunTool(With(DataArgs(), {"-q", "--jobs", jobs, dir + "a.jsonl", dir + "b.jsonl"}));
    ASSERT_EQ(files.exit_code, 0) << files.err;
    EXPECT_TRUE(files.out == reference.out) << "--jobs " << jobs << " differs";

    // Standard input ("-") between two files, and the output to a file.
    ToolResult mixed = RunTool(With(DataArgs(), {"-q", "--jobs", jobs, "-o", dir + "out.jsonl",
                                                 "-", dir + "b.jsonl"}),
                               WorkloadText(first));
    ASSERT_EQ(mixed.exit_code, 0) << mixed.err;
    EXPECT_EQ(mixed.out, "");
    EXPECT_TRUE(ReadFileText(dir + "out.jsonl") == reference.out) << "--jobs " << jobs;
  }
}

// What a cluster does: cut the file into parts at line boundaries, group each part on its own
// and join the answers in part order. That must give the bytes of one run over the whole file.
TEST(GroupStreamTest, SplitGroupedSeparatelyAndJoinedIsOneRun) {
  std::vector<WorkloadLine> lines = GenerateWorkload(2500, 23);
  std::vector<std::string> texts;
  for (const WorkloadLine& line : lines) texts.push_back(line.text);
  std::string dir = MakeScratchDir("split");
  WriteFileText(dir + "whole.jsonl", WorkloadText(lines));
  ToolResult whole = RunTool(With(DataArgs(), {"-q", "--jobs", "3", dir + "whole.jsonl"}));
  ASSERT_EQ(whole.exit_code, 0) << whole.err;

  // Uneven parts, one of a single line.
  const std::vector<std::size_t> cuts = {0, 1, 997, 998, 2100, lines.size()};
  std::string joined;
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    std::string part = dir + "part" + std::to_string(p) + ".jsonl";
    WriteFileText(part, JoinLines(texts, cuts[p], cuts[p + 1]));
    ToolResult run = RunTool(With(DataArgs(), {"-q", "--jobs", p % 2 ? "1" : "2", part}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    joined += run.out;
  }
  EXPECT_TRUE(joined == whole.out);
}

// Answers far larger than the first buffer (and than a pipe holds) arrive whole and in order.
TEST(GroupStreamTest, LargeAnswersArriveWhole) {
  std::string plugin = FakePluginPath();
  ASSERT_FALSE(plugin.empty());
  std::string input;
  for (int n = 1; n <= 40; ++n) {
    input += "{\"Line\":" + std::to_string(n) + (n % 3 == 0 ? ",\"BIG_ANSWER\":1}\n" : "}\n");
  }
  std::vector<std::string> args = {"--plugin", plugin, "group", "--data", FakeDataDir("big"),
                                   "-q"};
  ToolResult one = RunTool(With(args, {"-j", "1"}), input);
  ToolResult many = RunTool(With(args, {"-j", "3"}), input);
  ASSERT_EQ(one.exit_code, 0) << one.err;
  ASSERT_EQ(many.exit_code, 0) << many.err;
  EXPECT_TRUE(one.out == many.out);
  std::vector<std::string> answers = SplitLines(one.out);
  ASSERT_EQ(answers.size(), 40u);
  for (int n = 1; n <= 40; ++n) {
    const std::string& answer = answers[n - 1];
    EXPECT_NE(answer.find("{\\\"Line\\\":" + std::to_string(n)), std::string::npos) << n;
    EXPECT_EQ(answer.size() > 300000, n % 3 == 0) << n;
  }
}

}  // namespace
}  // namespace tessel::testing

namespace tessel::testing {
namespace {

// Requests of every size around a batch's room (256 KiB): ones that fill it to the byte, one
// a byte too long to share it, ones far larger that go alone, and ones that no longer fit
// after the short requests before them and wait for the next batch. Each is answered whole,
// in its place, with the bytes of one process.
TEST(GroupStreamTest, RequestsAroundTheBatchRoomArriveWhole) {
  std::string plugin = FakePluginPath();
  ASSERT_FALSE(plugin.empty());
  const std::size_t room = std::size_t{256} << 10;
  auto request = [](int n, std::size_t size) {
    std::string text = "{\"Line\":" + std::to_string(n) + ",\"Pad\":\"";
    text += std::string(size - text.size() - 2, 'p') + "\"}";
    return text;
  };
  const std::vector<std::size_t> sizes = {
      40,        room - 1, 40,       room,     room + 1, 40,   3 * room, 150000,
      150000,    150000,   40,       room / 2, room / 2, 39,   room - 2, 40};
  std::string input;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    input += request(static_cast<int>(i + 1), sizes[i]) + "\n";
  }
  std::vector<std::string> args = {"--plugin", plugin, "group", "--data", FakeDataDir("room"),
                                   "-q"};
  ToolResult one = RunTool(With(args, {"-j", "1"}), input);
  ASSERT_EQ(one.exit_code, 0) << one.err;
  std::vector<std::string> answers = SplitLines(one.out);
  ASSERT_EQ(answers.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_NE(answers[i].find("{\\\"Line\\\":" + std::to_string(i + 1) + ","),
              std::string::npos)
        << i + 1;
    EXPECT_GT(answers[i].size(), sizes[i]) << i + 1;
  }
  for (const char* jobs : {"2", "3"}) {
    ToolResult many = RunTool(With(args, {"-j", jobs}), input);
    ASSERT_EQ(many.exit_code, 0) << many.err;
    EXPECT_TRUE(many.out == one.out) << jobs << " jobs";
  }
  // A worker that dies after such requests is still named with the line it was on.
  ToolResult death = RunTool(With(args, {"-j", "2"}), input + "{\"ABORT_HERE\":1}\n" + input);
  EXPECT_EQ(death.exit_code, 1);
  EXPECT_NE(death.err.find(" while grouping standard input line " +
                           std::to_string(sizes.size() + 1) + "; the output holds the answers "
                           "to the first "),
            std::string::npos)
      << death.err;
}

}  // namespace
}  // namespace tessel::testing
