// What `tessel group` tells about a run: the summary (on stderr, or as JSON with --summary),
// the same however many jobs shared the work, and a progress line only on a terminal.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

// The counts a summary must show, worked out here from the answers themselves.
struct Expected {
  uint64_t grouped = 0, failed = 0, not_requests = 0;
  std::map<std::string, uint64_t> hrgs;
  std::map<std::pair<std::string, std::string>, uint64_t> errors;
};

Expected CountAnswers(const std::string& output) {
  Expected expected;
  for (const std::string& line : SplitLines(output)) {
    rapidjson::Document answer;
    answer.Parse(line.c_str());
    if (!answer.IsObject() || !answer.HasMember("Success")) {
      ++expected.not_requests;
      continue;
    }
    (answer["Success"].GetBool() ? expected.grouped : expected.failed) += 1;
    auto count_errors = [&expected](const rapidjson::Value& record) {
      if (!record.HasMember("Errors")) return;
      for (const auto& error : record["Errors"].GetArray()) {
        ++expected.errors[{error["Field"].GetString(), error["Message"].GetString()}];
      }
    };
    count_errors(answer);
    if (answer.HasMember("HRG")) ++expected.hrgs[answer["HRG"].GetString()];
    for (const auto& episode : answer["Episodes"].GetArray()) {
      if (!answer.HasMember("HRG") && episode.HasMember("HRG")) {
        ++expected.hrgs[episode["HRG"].GetString()];
      }
      count_errors(episode);
    }
  }
  return expected;
}

class GroupReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDir("report");
    lines_ = GenerateWorkload(2000, 5);
    WriteFileText(dir_ + "requests.jsonl", WorkloadText(lines_));
  }

  ToolResult Group(std::vector<std::string> more) {
    std::vector<std::string> args = {"group", "--data", SampleDataDir()};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args);
  }

  std::string dir_;
  std::vector<WorkloadLine> lines_;
};

TEST_F(GroupReportTest, SummaryCountsWhatTheAnswersSay) {
  ToolResult run = Group({"-q", "-j", "1", "--summary", dir_ + "one.json",
                          dir_ + "requests.jsonl"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");  // --quiet still writes the JSON summary, but nothing on stderr
  Expected expected = CountAnswers(run.out);

  rapidjson::Document summary;
  summary.Parse(ReadFileText(dir_ + "one.json").c_str());
  ASSERT_TRUE(summary.IsObject());
  EXPECT_EQ(summary["Records"].GetUint64(), lines_.size());
  EXPECT_EQ(summary["Grouped"].GetUint64(), expected.grouped);
  EXPECT_EQ(summary["Failed"].GetUint64(), expected.failed);
  EXPECT_EQ(summary["NotRequests"].GetUint64(), expected.not_requests);
  EXPECT_EQ(summary["Jobs"].GetInt(), 1);

  // By method, from the requests' "Group".
  std::map<std::string, uint64_t> methods;
  for (const WorkloadLine& line : lines_) {
    rapidjson::Document request;
    request.Parse(line.text.c_str());
    if (request.IsObject() && request.HasMember("Group")) ++methods[request["Group"].GetString()];
  }
  std::map<std::string, uint64_t> reported;
  uint64_t method_records = 0;
  for (const auto& method : summary["Methods"].GetArray()) {
    reported[method["Group"].GetString()] = method["Records"].GetUint64();
    EXPECT_EQ(method["Records"].GetUint64(),
              method["Grouped"].GetUint64() + method["Failed"].GetUint64());
    method_records += method["Records"].GetUint64();
  }
  EXPECT_EQ(reported, methods);
  EXPECT_EQ(method_records, expected.grouped + expected.failed);

  // The most frequent HRGs and errors, most frequent first, each with its exact count.
  uint64_t previous = ~uint64_t{0};
  ASSERT_FALSE(summary["HRGs"].Empty());
  for (const auto& hrg : summary["HRGs"].GetArray()) {
    EXPECT_EQ(hrg["Count"].GetUint64(), expected.hrgs[hrg["HRG"].GetString()]);
    EXPECT_LE(hrg["Count"].GetUint64(), previous);
    previous = hrg["Count"].GetUint64();
  }
  EXPECT_EQ(summary["HRGs"].Size(), std::min<std::size_t>(10, expected.hrgs.size()));
  ASSERT_FALSE(summary["Errors"].Empty());
  for (const auto& error : summary["Errors"].GetArray()) {
    EXPECT_EQ(error["Count"].GetUint64(),
              (expected.errors[{error["Field"].GetString(), error["Message"].GetString()}]));
  }
}

TEST_F(GroupReportTest, SummaryDoesNotDependOnTheJobs) {
  ToolResult one = Group({"-j", "1", "--summary", dir_ + "one.json", dir_ + "requests.jsonl"});
  ToolResult four = Group({"-j", "4", "--summary", dir_ + "four.json", dir_ + "requests.jsonl"});
  ASSERT_EQ(one.exit_code, 0);
  ASSERT_EQ(four.exit_code, 0);
  // Everything but the time taken and the number of jobs.
  auto without_run = [](std::string json) {
    std::size_t from = json.find(",\"Seconds\":");
    std::size_t to = json.find(",\"Methods\":");
    return json.erase(from, to - from);
  };
  EXPECT_EQ(without_run(ReadFileText(dir_ + "one.json")),
            without_run(ReadFileText(dir_ + "four.json")));
  // On stderr (a file here: no terminal, so no progress line), only the lines of the summary.
  EXPECT_EQ(one.err.rfind("tessel group: 2,000 records in ", 0), 0u) << one.err;
  EXPECT_NE(one.err.find(", 1 job\n"), std::string::npos);
  EXPECT_NE(four.err.find(", 4 jobs\n"), std::string::npos);
  EXPECT_EQ(one.err.find('\r'), std::string::npos);
  EXPECT_EQ(one.err.substr(one.err.find('\n')), four.err.substr(four.err.find('\n')));
}

// Runs the command with its stderr on a pseudo-terminal, feeding standard input in two parts
// with a pause between, so that the progress line is due to be drawn; returns the terminal's
// text.
std::string RunOnTerminal(const std::vector<std::string>& args, const std::string& first,
                          const std::string& second, const std::map<std::string, std::string>& env,
                          int* exit_code) {
  int input[2];
  EXPECT_EQ(pipe(input), 0);
  std::string out_path = ::testing::TempDir() + "tessel-pty-" + std::to_string(getpid()) + ".out";
  std::vector<std::string> words = {ToolPath()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> environment = EnvironmentWith(env);
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) {
    close(input[0]);
    close(input[1]);
    *exit_code = -2;  // no pseudo-terminal to be had here
    return "";
  }
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    close(input[0]);
    close(input[1]);
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(input[0]);
  std::string screen;
  auto drain = [&](int wait_ms) {
    pollfd poll_fd{terminal, POLLIN, 0};
    char chunk[4096];
    while (poll(&poll_fd, 1, wait_ms) > 0) {
      ssize_t n = read(terminal, chunk, sizeof(chunk));
      if (n <= 0) return false;
      screen.append(chunk, n);
    }
    return true;
  };
  EXPECT_EQ(write(input[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  drain(600);  // longer than the progress line's redraw interval
  EXPECT_EQ(write(input[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  close(input[1]);
  for (int rounds = 0; rounds < 12 && drain(5000); ++rounds) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  unlink(out_path.c_str());
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return screen;
}

TEST_F(GroupReportTest, ProgressOnlyOnATerminalOutsideCi) {
  std::string first, second;
  for (int n = 0; n < 1500; ++n) {
    (n < 700 ? first : second) += "{\"Group\":\"RENAL\",\"Spell\":{}}\n";
  }
  for (const char* jobs : {"1", "2"}) {
    int exit_code = -1;
    std::string screen = RunOnTerminal({"group", "--data", SampleDataDir(), "-j", jobs}, first,
                                       second, {{"CI", ""}}, &exit_code);
    if (exit_code == -2) GTEST_SKIP() << "no pseudo-terminal available";
    EXPECT_EQ(exit_code, 0);
    EXPECT_NE(screen.find("\x1b[K"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" records  "), std::string::npos) << screen;
    EXPECT_NE(screen.find("tessel group: 1,500 records in "), std::string::npos) << screen;

    std::string in_ci = RunOnTerminal({"group", "--data", SampleDataDir(), "-j", jobs}, first,
                                      second, {{"CI", "true"}}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(in_ci.find("\x1b[K"), std::string::npos) << in_ci;
    EXPECT_NE(in_ci.find("tessel group: 1,500 records in "), std::string::npos) << in_ci;

    std::string quiet = RunOnTerminal({"group", "--data", SampleDataDir(), "-j", jobs, "-q"},
                                      first, second, {{"CI", ""}}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(quiet, "");
  }
}

}  // namespace
}  // namespace tessel::testing
