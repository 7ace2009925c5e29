// What `tessel group` does with lines and arguments meant to break it: lines nested hundreds of
// thousands deep and lines holding a NUL byte are answered in their place, with the summary
// counted or not, in one process or in workers; an output or summary file that is one of the
// inputs is refused before anything is written; and the example requests answer exactly as
// they always have.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

const std::string kRenalRequest =
    R"({"Group":"NRD","Spell":{"Id":"S1","Episodes":[{"Id":"1","RenalMod":"HD",)"
    R"("RenalSite":"HOSP","Age":"45"}]}})";
const std::string kRenalAnswer =
    R"({"Success":true,"Id":"S1","Episodes":[{"Id":"1","Success":true,"HRG":"LD01A"}]})";
const std::string kUnknownMethodAnswer =
    R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, )"
    R"(please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],)"
    R"("Episodes":[]})";

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A JSON array of `count` codes taking `codes` in turn.
std::string CodeArray(const std::vector<std::string>& codes, int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += (i ? ",\"" : "\"") + codes[i % codes.size()] + "\"";
  return text + "]";
}

constexpr int kDeep = 200000;

struct HostileLine {
  const char* name;
  std::string text;    // without the line feed
  std::string answer;  // without the line feed
  // The start of the summary's JSON, up to and including "NotRequests".
  std::string counts;
  std::string method;  // a "Methods" entry the summary must hold; "" for none to check
};

std::vector<HostileLine> HostileLines() {
  const std::string failed = R"({"Records":1,"Grouped":0,"Failed":1,"NotRequests":0)";
  const std::string grouped = R"({"Records":1,"Grouped":1,"Failed":0,"NotRequests":0)";
  const std::string not_request = R"({"Records":1,"Grouped":0,"Failed":0,"NotRequests":1)";
  const std::string request = kRenalRequest;
  const std::string nul(1, '\0');
  return {
      {"objects nested deep", Repeat(R"({"a":)", kDeep) + "1" + Repeat("}", kDeep),
       kUnknownMethodAnswer, failed, R"x({"Group":"(none)","Records":1,"Grouped":0,"Failed":1})x"},
      {"arrays nested deep in an object", R"({"a":)" + Repeat("[", kDeep) + Repeat("]", kDeep) + "}",
       kUnknownMethodAnswer, failed, ""},
      {"objects and arrays nested in turn",
       R"({"a":)" + Repeat(R"([{"a":)", kDeep / 2) + "1" + Repeat("}]", kDeep / 2) + "}",
       kUnknownMethodAnswer, failed, ""},
      // The summary finds the method past the nesting.
      {"a request after arrays nested deep",
       R"({"x":)" + Repeat("[", kDeep) + Repeat("]", kDeep) + "," + request.substr(1),
       kRenalAnswer, grouped, R"({"Group":"NRD","Records":1,"Grouped":1,"Failed":0})"},
      {"arrays nested deep at the root", Repeat("[", kDeep) + Repeat("]", kDeep), "{}",
       not_request, ""},
      {"objects nested deep and never closed", Repeat(R"({"a":)", kDeep), "{}", not_request, ""},
      // JSON text holds no NUL: the request is not what the line says, whatever comes after.
      {"a NUL after a request, then more", request + nul + "garbage", "{}", not_request, ""},
      {"a NUL right after a request", request + nul, "{}", not_request, ""},
      {"a NUL inside a string of a request",
       R"({"Group":"NR)" + nul + R"(D")" + request.substr(request.find(',')), "{}", not_request,
       ""},
      {"a NUL alone", nul, "{}", not_request, ""},
      // Every pairing of two long lists is a combination to look up; the time it takes is
      // measured in the bench.
      {"an emergency attendance of long lists",
       R"({"Group":"EM","Spell":{"Id":"L1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"60",)"
       R"("Invest":)" + CodeArray({"01", "05", "12"}, 20000) + R"(,"Treat":)" +
           CodeArray({"12", "01", "05"}, 20000) + "}]}}",
       R"({"Success":true,"Id":"L1","Episodes":[{"Id":"1","Success":true,"HRG":"VB03Z"}]})",
       grouped, R"({"Group":"EM","Records":1,"Grouped":1,"Failed":0})"},
  };
}

TEST(GroupHostileTest, EveryLineIsAnsweredWithOrWithoutTheSummary) {
  const std::string dir = MakeScratchDir("hostile");
  for (const HostileLine& line : HostileLines()) {
    const std::string input = dir + "line.jsonl";
    WriteFileText(input, line.text + "\n");
    for (const char* jobs : {"1", "2"}) {
      const std::string where = std::string(line.name) + ", --jobs " + jobs;
      ToolResult quiet = RunTool({"group", "--data", SampleDataDir(), "-q", "-j", jobs, input});
      EXPECT_EQ(quiet.exit_code, 0) << where << ": " << quiet.err;
      EXPECT_EQ(quiet.out, line.answer + "\n") << where;

      const std::string summary = dir + "summary.json";
      ToolResult counted =
          RunTool({"group", "--data", SampleDataDir(), "--summary", summary, "-j", jobs, input});
      EXPECT_EQ(counted.exit_code, 0) << where << ": " << counted.err;
      EXPECT_EQ(counted.signal, 0) << where;
      EXPECT_EQ(counted.out, line.answer + "\n") << where;
      const std::string json = ReadFileText(summary);
      EXPECT_EQ(json.rfind(line.counts, 0), 0u) << where << ": " << json;
      if (!line.method.empty()) {
        EXPECT_NE(json.find(line.method), std::string::npos) << where << ": " << json;
      }
      unlink(summary.c_str());
    }
  }
}

// All of them in one input, between ordinary requests: each answer stays on its line.
TEST(GroupHostileTest, HostileLinesKeepTheirPlaceAmongOthers) {
  std::string input = kRenalRequest + "\n";
  std::string expected = kRenalAnswer + "\n";
  for (const HostileLine& line : HostileLines()) {
    input += line.text + "\n" + kRenalRequest + "\n";
    expected += line.answer + "\n" + kRenalAnswer + "\n";
  }
  for (const char* jobs : {"1", "3"}) {
    ToolResult run = RunTool({"group", "--data", SampleDataDir(), "-j", jobs}, input);
    EXPECT_EQ(run.exit_code, 0) << jobs << ": " << run.err;
    EXPECT_EQ(run.out, expected) << jobs;
  }
}

struct ShellResult {
  int exit_code = -1;
  std::string err;
};

// Runs a shell command line, as a person types it, with `tessel` standing for the built
// command; stdout is wherever the command line sends it.
ShellResult RunShell(const std::string& command_line, const std::string& err_path) {
  std::string command = "exec 2>'" + err_path + "'; tessel() { '" + ToolPath() + "' \"$@\"; }; " +
                        command_line;
  std::vector<std::string> words = {"/bin/sh", "-c", command};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ShellResult result;
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.err = ReadFileText(err_path);
  return result;
}

// `-o` (or a summary or report file) naming an input used to empty it before it was read, and
// `>>` onto an input made the run read its own answers until the disk was full.
TEST(GroupHostileTest, AnOutputThatIsAnInputIsRefused) {
  const std::string dir = MakeScratchDir("in-is-out");
  const std::string input = dir + "in.jsonl";
  const std::string other = dir + "other.jsonl";
  const std::string requests = kRenalRequest + "\n" + kRenalRequest + "\n";
  const std::string tables = dir + "tables";
  const std::string group = "tessel group --data '" + SampleDataDir() + "' ";
  struct Case {
    const char* name;
    std::string command_line;
    std::string err;
  } cases[] = {
      {"-o an input", group + "-o '" + input + "' '" + other + "' '" + input + "'",
       "tessel group: the output " + input + " is also the input " + input + "\n"},
      {"--summary an input", group + "--summary '" + input + "' '" + input + "'",
       "tessel group: the summary " + input + " is also the input " + input + "\n"},
      {"--report an input", group + "--report '" + input + "' '" + input + "'",
       "tessel group: the report " + input + " is also the input " + input + "\n"},
      {"-o a link to an input", group + "-o '" + dir + "link.jsonl' '" + input + "'",
       "tessel group: the output " + dir + "link.jsonl is also the input " + input + "\n"},
      {"-o another name of an input", group + "-o '" + dir + "hard.jsonl' '" + input + "'",
       "tessel group: the output " + dir + "hard.jsonl is also the input " + input + "\n"},
      {"standard output appended to an input", group + "'" + input + "' >> '" + input + "'",
       "tessel group: standard output is also the input " + input + "\n"},
      {"standard input and output one file", group + "-q - < '" + input + "' >> '" + input + "'",
       "tessel group: standard output is also the input standard input\n"},
      {"a table of --out an input", group + "--csv --method APC --out '" + tables + "' '" +
           tables + "/episodes.csv'",
       "tessel group: the table " + tables + "/episodes.csv is also the input " + tables +
           "/episodes.csv\n"},
      {"the summary copy of --out/ an input", group + "--csv --method APC --out '" + tables +
           "/' '" + tables + "/summary.json'",
       "tessel group: the table " + tables + "/summary.json is also the input " + tables +
           "/summary.json\n"},
      {"-o and --summary one new file", group + "-o '" + dir + "same.json' --summary '" + dir +
           "same.json' '" + input + "'",
       "tessel group: -o " + dir + "same.json and --summary " + dir + "same.json are the same " +
           "file\n"},
      {"--summary and --report one new file under two names", group + "--summary '" + dir +
           "same.json' --report '" + dir + "./same.json' '" + input + "'",
       "tessel group: --summary " + dir + "same.json and --report " + dir + "./same.json are " +
           "the same file\n"},
      {"-o and --report one file under two names", group + "-o '" + other + "' --report '" + dir +
           "other-link.jsonl' '" + input + "'",
       "tessel group: -o " + other + " and --report " + dir + "other-link.jsonl are the same " +
           "file\n"},
      {"-o one of the tables of --out", group + "--csv --method APC --out '" + dir + "t2' -o '" +
           dir + "t2/errors.csv' '" + input + "'",
       "tessel group: -o " + dir + "t2/errors.csv and --out " + dir + "t2/errors.csv are the " +
           "same file\n"},
      {"standard output and --summary one file", group + "--summary '" + dir + "out.json' '" +
           input + "' > '" + dir + "out.json'",
       "tessel group: standard output and --summary " + dir + "out.json are the same file\n"},
  };
  for (const Case& c : cases) {
    WriteFileText(input, requests);
    WriteFileText(other, requests);
    std::filesystem::remove(dir + "link.jsonl");
    std::filesystem::remove(dir + "hard.jsonl");
    std::filesystem::create_symlink(input, dir + "link.jsonl");
    std::filesystem::create_hard_link(input, dir + "hard.jsonl");
    // Inputs inside the folder a CSV run writes its tables to.
    std::filesystem::remove_all(tables);
    std::filesystem::create_directory(tables);
    std::filesystem::create_hard_link(input, tables + "/episodes.csv");
    std::filesystem::create_hard_link(other, tables + "/summary.json");
    std::filesystem::remove(dir + "other-link.jsonl");
    std::filesystem::create_symlink(other, dir + "other-link.jsonl");
    // Two outputs refused for being one file must leave neither made.
    std::filesystem::remove(dir + "same.json");
    ShellResult run = RunShell(c.command_line, dir + "err.txt");
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(ReadFileText(input), requests) << c.name << ": the input was changed";
    EXPECT_EQ(ReadFileText(other), requests) << c.name << ": an output was written";
    EXPECT_FALSE(std::filesystem::exists(dir + "same.json")) << c.name << ": an output was made";
  }
}

// Devices and files that are not inputs are written as before.
TEST(GroupHostileTest, OutputsThatAreNoInputAreWritten) {
  const std::string dir = MakeScratchDir("in-not-out");
  const std::string input = dir + "in.jsonl";
  WriteFileText(input, kRenalRequest + "\n");
  const std::string group = "tessel group --data '" + SampleDataDir() + "' -q ";
  const std::string answers = kRenalAnswer + "\n";
  struct Case {
    const char* name;
    std::string command_line;
    std::string output;  // the file that must hold the answers; "" for none
  } cases[] = {
      {"-o another file", group + "-o '" + dir + "out.jsonl' '" + input + "'", dir + "out.jsonl"},
      {"appended to another file", group + "'" + input + "' >> '" + dir + "app.jsonl'",
       dir + "app.jsonl"},
      {"the null device in and out", group + "/dev/null '" + input + "' > /dev/null", ""},
      {"standard input from a pipe", "cat '" + input + "' | " + group + "> '" + dir +
           "piped.jsonl'", dir + "piped.jsonl"},
      {"the null device as summary and report", group + "--summary /dev/null --report " +
           "/dev/null '" + input + "' > '" + dir + "devices.jsonl'", dir + "devices.jsonl"},
  };
  for (const Case& c : cases) {
    ShellResult run = RunShell(c.command_line, dir + "err.txt");
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    if (!c.output.empty()) {
      EXPECT_EQ(ReadFileText(c.output), answers) << c.name;
    }
  }
}

// A write that fails part way (here a file size limit) says how many lines are whole, so that
// a rerun can start after them; those lines are exactly the first answers.
TEST(GroupHostileTest, AFailedWriteSaysHowManyLinesAreWhole) {
  const std::string dir = MakeScratchDir("cut-output");
  const std::string input = dir + "in.jsonl";
  std::string requests;
  for (int n = 0; n < 3000; ++n) requests += kRenalRequest + "\n";
  WriteFileText(input, requests);
  for (const char* jobs : {"1", "3"}) {
    const std::string output = dir + "out-" + jobs + ".jsonl";
    // An ignored signal stays ignored in the command, so it sees the failed write.
    ShellResult run = RunShell("trap '' XFSZ; ulimit -f 64; tessel group --data '" +
                                   SampleDataDir() + "' -q -j " + jobs + " -o '" + output +
                                   "' '" + input + "'",
                               dir + "err.txt");
    const std::string written = ReadFileText(output);
    const std::size_t whole = static_cast<std::size_t>(
        std::count(written.begin(), written.end(), '\n'));
    ASSERT_GT(whole, 0u) << jobs;
    ASSERT_LT(whole, 3000u) << jobs;
    EXPECT_EQ(run.exit_code, 1) << jobs;
    EXPECT_EQ(run.err, "tessel group: cannot write the answers to " + output +
                           ": File too large; the output holds the answers to the first " +
                           std::to_string(whole) + " lines\n")
        << jobs;
    EXPECT_EQ(written.substr(0, written.rfind('\n') + 1), Repeat(kRenalAnswer + "\n", whole))
        << jobs;
  }
}

// The summary is written at the end, after every answer: when that fails, the reason is given.
TEST(GroupHostileTest, ASummaryThatCannotBeWrittenSaysWhy) {
  for (const char* jobs : {"1", "2"}) {
    ToolResult run = RunTool(
        {"group", "--data", SampleDataDir(), "-q", "-j", jobs, "--summary", "/dev/full"},
        kRenalRequest + "\n");
    EXPECT_EQ(run.exit_code, 1) << jobs;
    EXPECT_EQ(run.out, kRenalAnswer + "\n") << jobs;
    EXPECT_EQ(run.err,
              "tessel group: cannot write the summary to /dev/full: No space left on device\n")
        << jobs;
  }
}

// The answers to every example request, as they were when these files were written.
TEST(GroupHostileTest, ExamplesAnswerAsBefore) {
  const std::filesystem::path examples = SourceDir() + "/examples";
  const std::filesystem::path answers = SourceDir() + "/tests/tools/example_answers";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    const std::string expected = ReadFileText((answers / file.filename()).string());
    ASSERT_FALSE(expected.empty()) << "no answers kept for " << file;
    for (const char* jobs : {"1", "2"}) {
      ToolResult run =
          RunTool({"group", "--data", SampleDataDir(), "-q", "-j", jobs, file.string()});
      EXPECT_EQ(run.exit_code, 0) << file << ": " << run.err;
      EXPECT_EQ(run.out, expected) << file << " --jobs " << jobs;
    }
  }
}

}  // namespace
}  // namespace tessel::testing
