// `tessel explain` as a person runs it, on the built plug-in and the sample tables: the answer
// it prints is the one `tessel group` gives, the trace names and quotes the rows that decided,
// --json prints the raw trace, and unusable words or input fail with their exit status.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "explain_command.h"
#include "tool_runner.h"

namespace tessel::testing {
namespace {

const char kHipRequest[] =
    R"({"Group":"APC","Spell":{"Id":"HIP1","Episodes":[{"Id":"1","PROCODET":"RXX","Age":"72",)"
    R"("SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1",)"
    R"("EpiDur":"5","MAINSPEF":"110","NEOCARE":"8","TRETSPEF":"110",)"
    R"("Diagnosis":["M161","I489","N179"],"Procedure":["W371","Z942"]}]}})";

std::string GroupedAnswer(const std::string& request) {
  ToolResult grouped = RunTool({"group", "--quiet", "--jobs", "1", "-"}, request + "\n");
  EXPECT_EQ(grouped.exit_code, 0) << grouped.err;
  return grouped.out.substr(0, grouped.out.find('\n'));
}

TEST(ExplainCommand, PrintsTheAnswerAndTheRowsThatDecided) {
  const std::string dir = MakeScratchDir("explain");
  WriteFileText(dir + "hip.json", kHipRequest);
  ToolResult result = RunTool({"explain", dir + "hip.json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "Answer: " + GroupedAnswer(kHipRequest));
  // The procedure step chose the HRG from its trigger row, quoted from the table.
  const std::size_t step = result.out.find("\n    Core1ProcedureLogic (Episode 1) -> true\n");
  ASSERT_NE(step, std::string::npos) << result.out;
  const std::size_t chose = result.out.find("chose HN12A (TriggerAndRulesToHrg.csv.enc row ", step);
  ASSERT_NE(chose, std::string::npos) << result.out;
  EXPECT_NE(result.out.find("| Core1,OPCS,W371,CCScore3,HN12A,", chose), std::string::npos);
  // What changed, with the value before and after.
  EXPECT_NE(result.out.find("Episode 1: ProcHRG (absent) -> \"HN12A\""), std::string::npos);
  EXPECT_NE(result.out.find("Episode 1: HRG (absent) -> \"HN12A\""), std::string::npos);
}

TEST(ExplainCommand, JsonPrintsTheAnswerLineThenTheTraceLine) {
  ToolResult result = RunTool({"explain", "--json", "-"}, std::string(kHipRequest) + "\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0], GroupedAnswer(kHipRequest));
  rapidjson::Document trace;
  trace.Parse(lines[1].c_str());
  ASSERT_TRUE(!trace.HasParseError() && trace.IsObject()) << lines[1];
  EXPECT_STREQ(trace["Group"].GetString(), "APC");
  EXPECT_TRUE(trace["Steps"].IsArray() && !trace["Steps"].Empty());
  EXPECT_EQ(result.err, "");
}

// A row of a CSV extract is made into the request `tessel group --csv` makes of it, so its
// answer is that of the same spell written as JSON; only its first spell is explained.
TEST(ExplainCommand, ExplainsTheFirstSpellOfACsvExtract) {
  const std::string dir = MakeScratchDir("explain-csv");
  const std::vector<std::string> lines =
      SplitLines(ReadFileText(SourceDir() + "/examples/apc.csv"));
  ASSERT_GE(lines.size(), 3u);
  WriteFileText(dir + "hip.csv", lines[0] + "\n" + lines[2] + "\n" + lines[1] + "\n");
  ASSERT_EQ(lines[2].rfind("HIP1,", 0), 0u) << lines[2];
  ToolResult result = RunTool({"explain", "--json", "--csv", "--method", "APC", "--spell-key",
                               "PROVSPNO", dir + "hip.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> out = SplitLines(result.out);
  ASSERT_EQ(out.size(), 2u) << result.out;
  EXPECT_EQ(out[0], GroupedAnswer(kHipRequest));
}

TEST(ExplainCommand, FindsTheOneRequestOfItsInput) {
  struct Case {
    std::string text;
    std::string request;
  };
  const std::string pretty = "{\n  \"Group\": \"NRD\",\n  \"Spell\": {\"Episodes\": []}\n}\n";
  const Case cases[] = {
      {pretty, pretty},                                       // one JSON value over lines
      {"\n  \n{\"a\":1}\n{\"b\":2}\n", "{\"a\":1}"},           // JSON Lines: the first
      {"not json\n{\"b\":2}\n", "not json"},                  // the first line, as it is
      {" \n\t\n", ""},                                        // nothing
  };
  for (const Case& c : cases) EXPECT_EQ(tools::OneRequestOf(c.text), c.request) << c.text;
}

TEST(ExplainCommand, UnusableWordsAndInputFail) {
  const std::string dir = MakeScratchDir("explain-words");
  WriteFileText(dir + "blank.json", "\n \n");
  WriteFileText(dir + "hip.json", kHipRequest);
  struct Case {
    std::vector<std::string> words;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {{"explain"}, 2, "tessel explain: give one request file, or - for standard input\n"},
      {{"explain", dir + "hip.json", dir + "hip.json"}, 2,
       "tessel explain: give one request file, or - for standard input\n"},
      {{"explain", "--frobnicate", dir + "hip.json"}, 2,
       "tessel explain: unknown option --frobnicate\n"},
      {{"explain", "--data"}, 2, "tessel explain: option --data needs a value\n"},
      {{"explain", "--method", "APC", dir + "hip.json"}, 2,
       "tessel explain: --method, --spell-key, --episode-order, --map and --delimiter are for "
       "CSV extracts: add --csv\n"},
      {{"explain", "--csv", dir + "hip.json"}, 2, "tessel explain: --csv needs --method\n"},
      {{"explain", "--csv", "--method", "APC", "--delimiter", "x", dir + "hip.json"}, 2,
       "tessel explain: --delimiter takes , ; | or tab\n"},
      {{"explain", dir + "missing.json"}, 1,
       "tessel explain: cannot read " + dir + "missing.json\n"},
      {{"explain", dir + "blank.json"}, 1,
       "tessel explain: " + dir + "blank.json holds no request\n"},
      // A plug-in from before traces existed is named as such.
      {{"--plugin", FakePluginPath(), "explain", "--data", FakeDataDir("untraced"),
        dir + "hip.json"},
       1, "tessel explain: this build of the plug-in cannot trace its answers (it lacks "
          "CS_ProcessTraced)\n"},
  };
  for (const Case& c : cases) {
    ToolResult result = RunTool(c.words);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.words.back() << ": " << result.err;
    EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace tessel::testing
