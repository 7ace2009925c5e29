// The line reader of `tessel group`: exactly the lines of the inputs, each credited to its file
// and line, wherever the reads' blocks happen to end, and a last line without a line feed
// still a line. Small blocks put block ends inside lines, on line feeds and between files.
#include "line_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace tessel::tools {
namespace {

using ::tessel::testing::MakeScratchDir;
using ::tessel::testing::WriteFileText;

struct Line {
  int input;
  int64_t number;
  std::string text;

  bool operator==(const Line& other) const {
    return input == other.input && number == other.number && text == other.text;
  }
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << line.input << ":" << line.number << " \"" << line.text << "\"";
}

struct LinesCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<Line> lines;
};

std::vector<Line> ReadAll(LineSource* source, std::string* error) {
  std::vector<Line> lines;
  std::string_view text;
  while (source->Next(&text, error) == RequestSource::Status::kRequest) {
    SourcePosition at = source->position();
    lines.push_back({at.input, at.number, std::string(text)});
  }
  return lines;
}

TEST(LineSourceTest, LinesWhereverTheBlocksEnd) {
  const std::vector<LinesCase> cases = {
      {"empty file", {""}, {}},
      {"one line without a line feed", {"abc"}, {{0, 1, "abc"}}},
      {"one line with its line feed", {"abc\n"}, {{0, 1, "abc"}}},
      {"blank lines are lines", {"\n\n \n"}, {{0, 1, ""}, {0, 2, ""}, {0, 3, " "}}},
      {"a line as long as a block", {"abcd\nefgh"}, {{0, 1, "abcd"}, {0, 2, "efgh"}}},
      {"a line feed at a block's end", {"abc\nd\n"}, {{0, 1, "abc"}, {0, 2, "d"}}},
      {"a line over many blocks",
       {"0123456789abcdefghij\nk"},
       {{0, 1, "0123456789abcdefghij"}, {0, 2, "k"}}},
      {"a carriage return stays in the line", {"a\r\nb\r\n"}, {{0, 1, "a\r"}, {0, 2, "b\r"}}},
      {"a last line without a line feed does not run into the next file",
       {"a\nb", "c\n", "", "d"},
       {{0, 1, "a"}, {0, 2, "b"}, {1, 1, "c"}, {3, 1, "d"}}},
      {"line numbers start again in each file",
       {"x\ny\n", "z\n"},
       {{0, 1, "x"}, {0, 2, "y"}, {1, 1, "z"}}},
  };
  const std::string dir = MakeScratchDir("lines");
  for (std::size_t block :
       {std::size_t{1}, std::size_t{4}, std::size_t{5}, LineSource::kBlockBytes}) {
    for (const LinesCase& c : cases) {
      std::vector<std::string> paths;
      uint64_t total = 0;
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        paths.push_back(dir + std::to_string(i) + ".jsonl");
        WriteFileText(paths.back(), c.files[i]);
        total += c.files[i].size();
      }
      LineSource source(paths, block);
      std::string error;
      ASSERT_TRUE(source.CheckInputs(&error)) << error;
      EXPECT_EQ(source.total_bytes(), static_cast<int64_t>(total)) << c.name;
      EXPECT_EQ(ReadAll(&source, &error), c.lines) << c.name << ", block " << block;
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(source.bytes_consumed(), total) << c.name << ", block " << block;
      std::string_view line;
      EXPECT_EQ(source.Next(&line, &error), RequestSource::Status::kEnd) << "the end lasts";
    }
  }
}

TEST(LineSourceTest, PositionsReadAsAPersonWould) {
  LineSource source({"a.jsonl", "-"});
  EXPECT_EQ(source.Describe({0, 81234}), "a.jsonl line 81234");
  EXPECT_EQ(source.Describe({1, 7}), "standard input line 7");
}

// A file that disappears between the check and the read is named when its turn comes; the
// lines before it were read, and the source stays failed.
TEST(LineSourceTest, AnInputThatCannotBeOpenedWhenItsTurnComes) {
  const std::string dir = MakeScratchDir("vanish");
  WriteFileText(dir + "a.jsonl", "1\n2\n");
  WriteFileText(dir + "b.jsonl", "3\n");
  LineSource source({dir + "a.jsonl", dir + "b.jsonl"});
  std::string error;
  ASSERT_TRUE(source.CheckInputs(&error)) << error;
  std::remove((dir + "b.jsonl").c_str());
  std::vector<Line> lines = ReadAll(&source, &error);
  EXPECT_EQ(lines, (std::vector<Line>{{0, 1, "1"}, {0, 2, "2"}}));
  EXPECT_EQ(error, "cannot read " + dir + "b.jsonl: No such file or directory");
  std::string_view line;
  EXPECT_EQ(source.Next(&line, &error), RequestSource::Status::kError);
}

TEST(LineSourceTest, InputsRefusedBeforeAnyLineIsRead) {
  const std::string dir = MakeScratchDir("refuse");
  WriteFileText(dir + "good.jsonl", "{}\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{dir + "good.jsonl", dir + "missing.jsonl"},
       "cannot read " + dir + "missing.jsonl: No such file or directory"},
      {{dir}, "cannot read " + dir + ": Is a directory"},
  };
  for (const auto& [inputs, message] : cases) {
    LineSource source(inputs);
    std::string error;
    EXPECT_FALSE(source.CheckInputs(&error));
    EXPECT_EQ(error, message);
  }
}

// A line of the limit is read; one byte more is refused, naming the file and line, before the
// buffer has grown to hold it. Small limits stand for the gigabyte of a real run.
TEST(LineSourceTest, ALineOverTheLimitIsRefused) {
  struct LimitCase {
    const char* name;
    std::string file;
    std::size_t limit;
    std::vector<Line> lines;  // read before the end or the refusal
    std::string error;        // "" when every line is read
  };
  const std::string a10(10, 'a');
  const std::string b11(11, 'b');
  const std::vector<LimitCase> cases = {
      {"a line of the limit", a10 + "\n" + a10, 10, {{0, 1, a10}, {0, 2, a10}}, ""},
      {"one byte over, with its line feed", a10 + "\n" + b11 + "\nc\n", 10, {{0, 1, a10}},
       "line 2 is longer than 10 bytes"},
      {"one byte over, at the end of the file", "x\n" + b11, 10, {{0, 1, "x"}},
       "line 2 is longer than 10 bytes"},
      {"far over", std::string(5000, 'z'), 1000, {}, "line 1 is longer than 1000 bytes"},
      {"a limit named in MiB", std::string((1 << 20) + 1, 'm'), 1 << 20, {},
       "line 1 is longer than 1 MiB"},
  };
  const std::string dir = MakeScratchDir("limit");
  for (std::size_t block : {std::size_t{1}, std::size_t{3}, LineSource::kBlockBytes}) {
    for (const LimitCase& c : cases) {
      const std::string path = dir + "in.jsonl";
      WriteFileText(path, c.file);
      LineSource source({path}, block, c.limit);
      std::string error;
      EXPECT_EQ(ReadAll(&source, &error), c.lines) << c.name << ", block " << block;
      EXPECT_EQ(error, c.error.empty() ? "" : path + " " + c.error) << c.name;
    }
  }
}

// The plug-in is handed each line where it lies, so a NUL must follow it there: after a line
// ended by a line feed, after a last line without one, and after an empty line.
TEST(LineSourceTest, EveryLineIsFollowedByANul) {
  const std::string dir = MakeScratchDir("nul");
  WriteFileText(dir + "a.jsonl", "abc\n\nde");
  WriteFileText(dir + "b.jsonl", "fgh");
  for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{9}}) {
    LineSource source({dir + "a.jsonl", dir + "b.jsonl"}, block);
    std::string error;
    std::string_view line;
    std::vector<std::string> seen;
    while (source.Next(&line, &error) == RequestSource::Status::kRequest) {
      seen.emplace_back(line);
      EXPECT_EQ(line.data()[line.size()], '\0') << "after \"" << line << "\", block " << block;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"abc", "", "de", "fgh"})) << block;
  }
}

}  // namespace
}  // namespace tessel::tools
