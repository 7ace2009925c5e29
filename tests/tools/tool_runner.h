// Helpers for the tests of the tessel command: run the built binary as a user would (standard
// input from a file, both outputs captured), make scratch files, build the fake plug-in, and
// generate a mixed JSON Lines workload whose every request names its own line.
#ifndef TESSEL_TESTS_TOOLS_TOOL_RUNNER_H_
#define TESSEL_TESTS_TOOLS_TOOL_RUNNER_H_

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_paths.h"
#include "tablefile/table_files.h"

extern char** environ;

namespace tessel::testing {

struct ToolResult {
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// Removes the scratch folders when the test program ends.
struct ScratchDirs {
  std::vector<std::string> paths;
  ~ScratchDirs() {
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

inline ScratchDirs& TheScratchDirs() {
  static ScratchDirs dirs;
  return dirs;
}

// A fresh folder under the test temporary directory, with a trailing separator; removed at
// the end of the test program.
inline std::string MakeScratchDir(const std::string& name) {
  std::string pattern = ::testing::TempDir() + "tessel-" + name + "-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  char* made = mkdtemp(text.data());
  EXPECT_NE(made, nullptr) << pattern;
  if (!made) return ::testing::TempDir();
  TheScratchDirs().paths.push_back(made);
  return std::string(made) + "/";
}

// The environment of this test with `changes` applied: a value replaces or adds a variable,
// an empty value removes it.
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> env;
  for (char** at = environ; *at; ++at) {
    std::string entry = *at;
    std::string name = entry.substr(0, entry.find('='));
    if (!changes.count(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

// Runs `program` with `args`; `input` becomes its standard input.
inline ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& input = "",
                             const std::map<std::string, std::string>& env_changes = {}) {
  static int serial = 0;
  std::string base = ::testing::TempDir() + "tessel-run-" + std::to_string(getpid()) + "-" +
                     std::to_string(++serial);
  std::string in_path = base + ".in", out_path = base + ".out", err_path = base + ".err";
  WriteFileText(in_path, input);

  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = EnvironmentWith(env_changes);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  ToolResult result;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << "cannot run " << argv[0];
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = ReadFileText(out_path);
  result.err = ReadFileText(err_path);
  for (const std::string& path : {in_path, out_path, err_path}) unlink(path.c_str());
  return result;
}

// Runs the built tessel command with `args`; `input` becomes its standard input.
inline ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = "",
                          const std::map<std::string, std::string>& env_changes = {}) {
  return RunProgram(ToolPath(), args, input, env_changes);
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string JoinLines(const std::vector<std::string>& lines, std::size_t from,
                             std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// The stand-in plug-in the build makes from tests/tools/fake_plugin.cc.
inline std::string FakePluginPath() { return TESSEL_FAKE_PLUGIN_PATH; }
// The same, built as a plug-in from before the preparation report export.
inline std::string FakePluginBeforeReportPath() { return TESSEL_FAKE_PLUGIN_BEFORE_REPORT_PATH; }

// A data folder that holds the six table files, empty: enough for the fake plug-in, which
// reads none of them. `name` ends up in the path (the fake fails to prepare on "degraded").
inline std::string FakeDataDir(const std::string& name) {
  std::string dir = MakeScratchDir(name);
  for (const TableFile& table : kTableFiles) WriteFileText(dir + table.EncipheredName(), "");
  return dir;
}

// One line of a generated workload, and what its answer must show.
struct WorkloadLine {
  std::string text;
  std::string spell_id;    // "S<n>", or "" where the spell has no Id
  std::string episode_id;  // the Id of the first episode, "" for a line that is no request
};

// `count` lines for every grouping method, with blank lines, lines that are not JSON and
// requests for an unknown method mixed in. Every request names its line n (1-based): a spell Id
// "S<n>", or, for the unknown method, whose answer has no spell Id, a first episode "L<n>".
inline std::vector<WorkloadLine> GenerateWorkload(int count, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&random](const std::vector<std::string>& values) {
    return values[random() % values.size()];
  };
  const std::vector<std::string> diagnoses = {"I219", "J189", "N390", "K358", "S7200", "E119",
                                              "I10X", "C509", "M161", "A419", "R69X"};
  const std::vector<std::string> procedures = {"W371", "K401", "H011", "X292", "Y981", "C863"};
  std::vector<WorkloadLine> lines;
  for (int n = 1; n <= count; ++n) {
    std::string spell = "S" + std::to_string(n);
    std::string age = std::to_string(random() % 100);
    WorkloadLine line;
    switch (n % 23 == 0 ? 100 : static_cast<int>(random() % 10)) {
      case 0:
      case 1:
      case 2: {
        int episodes = 1 + static_cast<int>(random() % 3);
        std::string text = "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"" + spell +
                           "\",\"Episodes\":[";
        for (int e = 0; e < episodes; ++e) {
          if (e > 0) text += ",";
          text += "{\"Id\":\"" + std::to_string(e + 1) +
                  "\",\"PROCODET\":\"RXX\",\"Age\":\"" + age +
                  "\",\"SEX\":\"1\",\"CLASSPAT\":\"1\",\"ADMISORC\":\"19\",\"ADMIMETH\":\"11\","
                  "\"DISDEST\":\"19\",\"DISMETH\":\"1\",\"EpiDur\":\"" +
                  std::to_string(random() % 9) +
                  "\",\"MAINSPEF\":\"300\",\"TRETSPEF\":\"300\",\"Diagnosis\":[\"" +
                  pick(diagnoses) + "\",\"" + pick(diagnoses) + "\"],\"Procedure\":[\"" +
                  pick(procedures) + "\"]}";
        }
        line.text = text + "]}}";
        line.spell_id = spell;
        line.episode_id = "1";
        break;
      }
      case 3:
      case 4:
        line.text = "{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"" + spell +
                    "\",\"Episodes\":[{\"Id\":\"1\",\"RenalMod\":\"" +
                    pick({"HD", "HDF", "CAPD", "XD"}) + "\",\"RenalSite\":\"" +
                    pick({"HOSP", "SAT", "HOME"}) + "\",\"Age\":\"" + age +
                    "\"}]},\"ExtraEpisodeItems\":[\"RenalBBV\"]}";
        line.spell_id = spell;
        line.episode_id = "1";
        break;
      case 5:
        line.text = "{\"Group\":\"NAC\",\"Spell\":{\"Id\":\"" + spell +
                    "\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"" + age +
                    "\",\"SEX\":\"2\",\"MAINSPEF\":\"100\",\"TRETSPEF\":\"100\","
                    "\"FIRSTATT\":\"1\",\"Procedure\":[\"" + pick(procedures) + "\"]}]}}";
        line.spell_id = spell;
        line.episode_id = "1";
        break;
      case 6:
        line.text = "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"" + spell +
                    "\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"" + age +
                    "\",\"AEPatGroup\":\"10\",\"Invest\":[\"01\"],\"Treat\":[\"02\"]}]}}";
        line.spell_id = spell;
        line.episode_id = "1";
        break;
      case 7:
        line.text = "{\"Group\":\"ACC\",\"Spell\":{\"Id\":\"" + spell +
                    "\",\"Episodes\":[{\"Id\":\"1\",\"ACC_CCUF\":\"01\",\"BCSD\":\"1\",\"ACSD\":\"0\",\"BRSD\":\"2\","
                    "\"ARSD\":\"0\",\"RSD\":\"0\",\"NSD\":\"0\",\"DSD\":\"0\",\"LSD\":\"0\","
                    "\"CCL2D\":\"1\",\"CCL3D\":\"2\",\"CC_Start_Date\":\"20190401\","
                    "\"CC_Discharge_Date\":\"20190403\"}]}}";
        line.spell_id = spell;
        line.episode_id = "1";
        break;
      case 8:
        line.text = "{\"Group\":\"RENAL\",\"Spell\":{\"Episodes\":[{\"Id\":\"L" +
                    std::to_string(n) + "\"}]}}";
        line.episode_id = "L" + std::to_string(n);
        break;
      default:
        // Lines that are no request: each must still get its answer, "{}".
        line.text = pick({"", "   ", "not json", "{\"Group\":", "[1,2]", "\t"});
        break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

inline std::string WorkloadText(const std::vector<WorkloadLine>& lines) {
  std::string text;
  for (const WorkloadLine& line : lines) text += line.text + "\n";
  return text;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_TOOLS_TOOL_RUNNER_H_
