// How the tessel command reads its words: which command runs, what it takes as options and
// files, and the exact message and exit status for words it cannot use. Scripts depend on the
// status (2 for unusable arguments) and people on the messages, so both are pinned here, for
// the built command and for the word reader that every command module uses.
#include "command_line.h"

#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

struct WordsCase {
  std::vector<std::string> args;
  int exit_code;
  // The whole of stderr; "{usage}" stands for the usage text that `tessel --help` prints and
  // "{group usage}" for that of `tessel group --help`.
  std::string err;
};

std::string Expand(std::string text, const std::string& usage, const std::string& group_usage) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{group usage}", group_usage}, {"{usage}", usage}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

TEST(CommandLineTest, HelpGoesToStandardOutput) {
  ToolResult help = RunTool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("usage: tessel [--plugin PATH] <command> [options]\n", 0), 0u)
      << help.out;
  EXPECT_EQ(help.err, "");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"help"}, {"--plugin", "x.so", "--help"}}) {
    ToolResult run = RunTool(args);
    EXPECT_EQ(run.exit_code, 0) << args[0];
    EXPECT_EQ(run.out, help.out) << args[0];
  }
  // Without a command the usage is shown too, but the call was still not usable.
  ToolResult bare = RunTool({});
  EXPECT_EQ(bare.exit_code, 2);
  EXPECT_EQ(bare.out, help.out);

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"group", "--help"}, {"group", "-h"}}) {
    ToolResult run = RunTool(args);
    EXPECT_EQ(run.exit_code, 0) << args[1];
    EXPECT_EQ(run.out.rfind("usage: tessel group [--data DIR] [-o FILE] [--jobs N]", 0), 0u)
        << run.out;
  }
}

TEST(CommandLineTest, UnusableWordsAreNamed) {
  const std::string usage = RunTool({"--help"}).out;
  const std::string group_usage = RunTool({"group", "--help"}).out;
  const std::string data = SampleDataDir();
  const std::string encipher_usage = "tessel encipher [--key KEY] SRC DEST";
  const std::string decipher_usage = "tessel decipher [--key KEY] FILE";
  const std::vector<WordsCase> cases = {
      {{"bogus"}, 2, "tessel: unknown command bogus\n{usage}"},
      {{"--bogus", "group"}, 2, "tessel: unknown command --bogus\n{usage}"},
      {{"--plugin"}, 2, "tessel: option --plugin needs a value\n"},
      {{"group", "--frobnicate"}, 2, "tessel group: unknown option --frobnicate\n{group usage}"},
      {{"group", "-x", "a.jsonl"}, 2, "tessel group: unknown option -x\n{group usage}"},
      // The command's own option, given after the command word, is not the command's.
      {{"group", "--plugin", "x.so"}, 2, "tessel group: unknown option --plugin\n{group usage}"},
      {{"group", "-o"}, 2, "tessel group: option --output needs a value\n{group usage}"},
      {{"group", "--data", data, "--summary"},
       2,
       "tessel group: option --summary needs a value\n{group usage}"},
      {{"group", "--jobs", "0"}, 2, "tessel group: --jobs needs a whole number from 1 to 1024\n"},
      {{"group", "-j1025"}, 2, "tessel group: --jobs needs a whole number from 1 to 1024\n"},
      {{"group", "--jobs=x"}, 2, "tessel group: --jobs needs a whole number from 1 to 1024\n"},
      // A file may be called like a command or like an option after "--".
      {{"group", "-q", "--data", data, "info"},
       1,
       "tessel group: cannot read info: No such file or directory\n"},
      {{"group", "-q", "--data", data, "--", "--data"},
       1,
       "tessel group: cannot read --data: No such file or directory\n"},
      {{"schema", "extra"}, 2, "tessel schema: unexpected argument\n"},
      {{"schema", "--bogus"}, 2, "tessel schema: unknown option --bogus\n"},
      {{"schema", "--data"}, 2, "tessel schema: option --data needs a value\n"},
      {{"encipher"}, 2, "usage: " + encipher_usage + "\n"},
      {{"encipher", "a", "b", "c"}, 2, "usage: " + encipher_usage + "\n"},
      {{"encipher", "a", "b", "--key"}, 2, "tessel encipher: --key needs a value\n"},
      {{"encipher", "--x", "a", "b"},
       2,
       "tessel encipher: unknown option --x; usage: " + encipher_usage + "\n"},
      {{"encipher", "--key", "short", "a", "b"},
       2,
       "tessel encipher: the key must be exactly 14 characters (it has 5)\n"},
      {{"decipher", "a", "b"}, 2, "usage: " + decipher_usage + "\n"},
      {{"decipher", "--key=abc", "f"},
       2,
       "tessel decipher: the key must be exactly 14 characters (it has 3)\n"},
      {{"decipher", "-k", "f"},
       2,
       "tessel decipher: unknown option -k; usage: " + decipher_usage + "\n"},
  };
  for (const WordsCase& c : cases) {
    ToolResult run = RunTool(c.args);
    std::string words;
    for (const std::string& arg : c.args) words += " " + arg;
    EXPECT_EQ(run.exit_code, c.exit_code) << words;
    EXPECT_EQ(run.err, Expand(c.err, usage, group_usage)) << words;
    EXPECT_EQ(run.out, "") << words;
  }
}

// Words written the ways people write them for other tools read the same.
TEST(CommandLineTest, OptionSpellingsAgree) {
  const std::string dir = MakeScratchDir("words");
  const std::string request =
      "{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"1\","
      "\"RenalMod\":\"HD\",\"RenalSite\":\"HOSP\",\"Age\":\"45\"}]}}\n";
  WriteFileText(dir + "in.jsonl", request);
  ToolResult plain = RunTool({"group", "--quiet", "--data", SampleDataDir(), dir + "in.jsonl"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_NE(plain.out, "");
  const std::vector<std::vector<std::string>> spellings = {
      {"-q", "-j2", "--data=" + SampleDataDir(), dir + "in.jsonl"},
      {"-q", "-j", "2", "--data", "/nowhere/", "--data", SampleDataDir(), dir + "in.jsonl"},
      {dir + "in.jsonl", "--jobs=1", "-q", "--data", SampleDataDir()},
      {"-q", "--data", SampleDataDir(), "-"},
      {"-q", "--data", SampleDataDir(), "-o", "-", "--", dir + "in.jsonl"},
  };
  for (const std::vector<std::string>& spelling : spellings) {
    std::vector<std::string> args = {"group"};
    args.insert(args.end(), spelling.begin(), spelling.end());
    ToolResult run = RunTool(args, request);
    EXPECT_EQ(run.exit_code, 0) << spelling[0] << " " << spelling[1] << ": " << run.err;
    EXPECT_EQ(run.out, plain.out) << spelling[0] << " " << spelling[1];
    EXPECT_EQ(run.err, "") << spelling[0] << " " << spelling[1];
  }
  ToolResult written = RunTool(
      {"group", "-q", "--data", SampleDataDir(), "--output", dir + "out.jsonl", dir + "in.jsonl"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(ReadFileText(dir + "out.jsonl"), plain.out);
}

}  // namespace
}  // namespace tessel::testing

namespace tessel::tools {
namespace {

// A command with one option of each kind, and its files, as the command modules declare them.
class DemoCommand : public Command {
 public:
  explicit DemoCommand(std::string name) : name_(std::move(name)) {}
  CLI::App* Declare(CLI::App* tessel) override {
    CLI::App* command = AddCommand(tessel, name_);
    AddValueOption(command, "--data", &data);
    AddValueOption(command, "-o,--output", &output);
    command->add_flag("-q,--quiet", quiet);
    command->add_option("files", files);
    return command;
  }
  int Run(const WordProblem&, const HostOptions&) override { return 0; }

  std::string data, output;
  bool quiet = false;
  std::vector<std::string> files;

 private:
  std::string name_;
};

struct ReadCase {
  std::vector<std::string> args;
  std::string command;  // "demo", "other" or "" for none
  WordProblem::Kind kind;
  std::string word;
  // For a usable demo command: its values, as "data|output|quiet|file,file".
  std::string values;
};

std::string ValuesOf(const DemoCommand& demo) {
  std::string files;
  for (const std::string& file : demo.files) files += (files.empty() ? "" : ",") + file;
  return demo.data + "|" + demo.output + "|" + (demo.quiet ? "q" : "") + "|" + files;
}

TEST(CommandWordsTest, ProblemsAndValuesOfACommandsWords) {
  using Kind = WordProblem::Kind;
  const std::vector<ReadCase> cases = {
      {{"demo", "-q", "a", "-", "b"}, "demo", Kind::kNone, "", "||q|a,-,b"},
      {{"demo", "--data", "x", "--data=y", "-oz"}, "demo", Kind::kNone, "", "y|z||"},
      // A value is taken whatever it looks like, as the value is where it is expected.
      {{"demo", "--data", "--quiet"}, "demo", Kind::kNone, "", "--quiet|||"},
      {{"demo", "other", "--", "-q"}, "demo", Kind::kNone, "", "|||other,-q"},
      {{"demo", "-o"}, "demo", Kind::kMissingValue, "--output", ""},
      {{"demo", "--data="}, "demo", Kind::kMissingValue, "--data", ""},
      {{"demo", "-q", "--", "--", "-o"}, "demo", Kind::kNone, "", "||q|--,-o"},
      {{"demo", "a", "--frobnicate", "b"}, "demo", Kind::kUnknownOption, "--frobnicate", ""},
      {{"demo", "-x"}, "demo", Kind::kUnknownOption, "-x", ""},
      {{"demo", "--quiet=yes", "a"}, "demo", Kind::kUnknownOption, "--quiet=yes", ""},
      {{"demo", "--data", "--quiet=yes"}, "demo", Kind::kNone, "", "--quiet=yes|||"},
      {{"demo", "--plugin", "p.so"}, "demo", Kind::kUnknownOption, "--plugin", ""},
      {{"--plugin"}, "", Kind::kMissingValue, "--plugin", ""},
      {{"--plugin", "p.so", "other", "x"}, "other", Kind::kNone, "", ""},
  };
  for (const ReadCase& c : cases) {
    DemoCommand demo("demo");
    DemoCommand other("other");
    TesselWords words = ReadTesselWords(c.args, {&demo, &other}, HostOptions{"default.so"});
    std::string given;
    for (const std::string& arg : c.args) given += " " + arg;
    const Command* expected = c.command == "demo" ? &demo : c.command == "other" ? &other : nullptr;
    EXPECT_EQ(words.command, expected) << given;
    EXPECT_EQ(words.problem.kind, c.kind) << given;
    EXPECT_EQ(words.problem.word, c.word) << given;
    if (!c.values.empty()) {
      EXPECT_EQ(ValuesOf(demo), c.values) << given;
    }
  }
}

TEST(CommandWordsTest, WhereTheCommandBelongs) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"--help"}, "help"},
      {{"-h", "demo"}, "help"},
      {{"help"}, "help"},
      {{"bogus", "demo"}, "unknown bogus"},
      {{"--bogus"}, "unknown --bogus"},
  };
  for (const auto& [args, outcome] : cases) {
    DemoCommand demo("demo");
    TesselWords words = ReadTesselWords(args, {&demo}, HostOptions{"default.so"});
    std::string seen = words.help                      ? "help"
                       : words.unknown_command.empty() ? ""
                                                       : "unknown " + words.unknown_command;
    EXPECT_EQ(seen, outcome) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(words.command, nullptr) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(words.host.plugin_path, "default.so");
  }
  DemoCommand demo("demo");
  EXPECT_EQ(ReadTesselWords({"--plugin=a.so", "--plugin", "b.so", "demo"}, {&demo},
                            HostOptions{"default.so"})
                .host.plugin_path,
            "b.so");
}

}  // namespace
}  // namespace tessel::tools
