// How `tessel group` fails: a non-zero status and one clear line on stderr for input it cannot
// read, output it cannot write, a plug-in it cannot load, a data folder that lacks tables, and
// a worker that dies, which is named with the input line it was grouping.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

const std::string kRequest = "{\"Group\":\"RENAL\",\"Spell\":{}}\n";

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // after "group --data <sample>"
  int exit_code;
  std::string message;  // the whole of stderr
};

TEST(GroupFailureTest, RefusedBeforeAnythingIsGrouped) {
  std::string dir = MakeScratchDir("refused");
  WriteFileText(dir + "good.jsonl", kRequest);
  const std::vector<FailureCase> cases = {
      {"missing input", {dir + "good.jsonl", dir + "missing.jsonl"}, 1,
       "tessel group: cannot read " + dir + "missing.jsonl: No such file or directory\n"},
      {"directory as input", {dir}, 1,
       "tessel group: cannot read " + dir + ": Is a directory\n"},
      {"output in a missing folder", {"-o", dir + "no/such/out.jsonl", dir + "good.jsonl"}, 1,
       "tessel group: cannot write " + dir + "no/such/out.jsonl: No such file or directory\n"},
      {"summary in a missing folder", {"--summary", dir + "no/s.json", dir + "good.jsonl"}, 1,
       "tessel group: cannot write " + dir + "no/s.json: No such file or directory\n"},
  };
  for (const FailureCase& c : cases) {
    std::vector<std::string> args = {"group", "--data", SampleDataDir()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult run = RunTool(args, kRequest);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.err, c.message) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(GroupFailureTest, UnusableArguments) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--jobs", "0"}, {"--jobs", "many"}, {"-j", "-3"}, {"--jobs"}, {"--frobnicate"}}) {
    std::vector<std::string> words = {"group", "--data", SampleDataDir()};
    words.insert(words.end(), args.begin(), args.end());
    ToolResult run = RunTool(words, kRequest);
    EXPECT_EQ(run.exit_code, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err.rfind("tessel group: ", 0), 0u) << run.err;
  }
}

TEST(GroupFailureTest, PluginThatCannotBeLoaded) {
  std::string dir = MakeScratchDir("no-plugin");
  ToolResult run = RunTool({"--plugin", dir + "libnothing.so", "group"}, kRequest);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("tessel: cannot load the plug-in " + dir + "libnothing.so: ", 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

TEST(GroupFailureTest, DataFolderThatLacksTables) {
  std::string dir = MakeScratchDir("tables");
  WriteFileText(dir + "Lists.csv.enc", "");
  WriteFileText(dir + "Code.csv.enc", "");
  ToolResult run = RunTool({"group", "--data", dir}, kRequest);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessel: the data folder " + dir +
                         " lacks ValidationLists.csv.enc, RuleDefs.csv.enc, "
                         "TriggerAndRulesToHrg.csv.enc, Combination.csv.enc\n");
}

// Every table file is there but a method did not prepare: the plug-in still groups, degraded,
// so this is a warning and the run goes on.
TEST(GroupFailureTest, DegradedPreparationIsOnlyAWarning) {
  std::string plugin = FakePluginPath();
  ASSERT_FALSE(plugin.empty());
  std::string data = FakeDataDir("degraded");
  ToolResult run = RunTool({"--plugin", plugin, "group", "-q", "--data", data}, "{}\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "tessel: warning: not every grouping method prepared with the tables in " +
                         data + "\n");
  EXPECT_EQ(SplitLines(run.out).size(), 1u);
}

// A full disk shows only when the answers are written: the command must notice and fail.
TEST(GroupFailureTest, OutputThatCannotBeWritten) {
  std::string input;
  for (int n = 0; n < 3000; ++n) input += kRequest;
  for (const char* jobs : {"1", "3"}) {
    ToolResult run =
        RunTool({"group", "--data", SampleDataDir(), "-q", "-j", jobs, "-o", "/dev/full"}, input);
    EXPECT_EQ(run.exit_code, 1) << jobs;
    EXPECT_EQ(run.err,
              "tessel group: cannot write the answers to /dev/full: No space left on device\n")
        << jobs;
  }
}

class WorkerDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = FakePluginPath();
    ASSERT_FALSE(plugin_.empty());
    data_ = FakeDataDir("death");
    dir_ = MakeScratchDir("death-input");
  }

  // `count` requests; line `marked` (1-based) holds `marker`.
  static std::string Requests(int count, int marked, const std::string& marker) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
      text += "{\"Line\":" + std::to_string(n) + (n == marked ? ",\"" + marker + "\":1" : "") +
              "}\n";
    }
    return text;
  }

  ToolResult Group(const std::vector<std::string>& more, const std::string& input = "") {
    std::vector<std::string> args = {"--plugin", plugin_, "group", "--data", data_, "-q"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args, input);
  }

  std::string plugin_;
  std::string data_;
  std::string dir_;
};

TEST_F(WorkerDeathTest, NamedWithTheFileAndLineItWasOn) {
  WriteFileText(dir_ + "a.jsonl", Requests(1200, 0, ""));
  WriteFileText(dir_ + "b.jsonl", Requests(2000, 1777, "ABORT_HERE"));
  ToolResult healthy = Group({"-j", "1", dir_ + "a.jsonl"});
  ASSERT_EQ(healthy.exit_code, 0);

  for (const char* jobs : {"2", "5"}) {
    ToolResult run = Group({"-j", jobs, dir_ + "a.jsonl", dir_ + "b.jsonl"});
    EXPECT_EQ(run.exit_code, 1) << jobs;
    EXPECT_NE(run.err.find("was killed by signal 6"), std::string::npos) << run.err;
    std::size_t written = SplitLines(run.out).size();
    EXPECT_NE(run.err.find(" while grouping " + dir_ + "b.jsonl line 1777; the output holds the "
                           "answers to the first " + std::to_string(written) + " lines\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.rfind("tessel group: a grouping worker (process ", 0), 0u) << run.err;
    // What was written is the answers of the lines before, in order, and nothing else.
    EXPECT_LT(SplitLines(run.out).size(), 1200u + 1777u);
    std::string expected = healthy.out + Group({"-j", "1"}, Requests(1776, 0, "")).out;
    EXPECT_EQ(expected.compare(0, run.out.size(), run.out), 0) << "not a prefix";
  }
}

TEST_F(WorkerDeathTest, AnExitOnStandardInput) {
  ToolResult run = Group({"-j", "3"}, Requests(900, 613, "EXIT_HERE"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("exited with status 3 while grouping standard input line 613; "),
            std::string::npos)
      << run.err;
}

// In one process there is no worker to lose: the command itself ends as the plug-in did.
TEST_F(WorkerDeathTest, InProcessTheCommandEndsWithThePlugin) {
  ToolResult run = Group({"-j", "1"}, Requests(50, 20, "ABORT_HERE"));
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_EQ(run.signal, 6);
}

}  // namespace
}  // namespace tessel::testing
