// What `tessel group` and `tessel schema` make of a preparation: tables that did not load stop
// them with the loader's reason and nothing grouped; damaged tables stop them unless the person
// allows them; methods that did not prepare are named in a warning and the rest group on.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/table_fixture.h"
#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

const std::string kRenalRequest =
    R"({"Group":"NRD","Spell":{"Id":"S","Episodes":[{"Id":"1","RenalMod":"HD","RenalSite":"HOSP","Age":"45"}]}})"
    "\n";
const std::string kEmRequest =
    R"({"Group":"EM","Spell":{"Id":"E","Episodes":[{"Id":"1","Age":"40","AEPatGroup":"10","Invest":["01"],"Treat":["02"]}]}})"
    "\n";

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// A truncated list database: the rules then name lists it no longer holds, and the load fails.
TEST(GroupPreparationTest, TablesThatDidNotLoadStopTheCommandWithTheLoadersReason) {
  TableFolder folder(SampleRows());
  std::string bytes = ReadFileText(folder.path() + "Lists.csv.enc");
  folder.WriteRaw("Lists.csv.enc", bytes.substr(0, bytes.size() / 2 + 3));
  const std::string head = "tessel: the tables in " + folder.path() +
                           " did not load: RuleDefs.csv.enc, row ";
  const std::string reason = ": InputRules - Rule list missing from list database\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"group", "--data", folder.path()},
           {"group", "-j", "2", "--data", folder.path(), "--allow-damaged-tables"},
           {"schema", "--data", folder.path()}}) {
    ToolResult run = RunTool(args, kRenalRequest);
    const std::string first = FirstLine(run.err);
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(first.rfind(head, 0), 0u) << run.err;
    ASSERT_GE(first.size(), reason.size()) << run.err;
    EXPECT_EQ(first.substr(first.size() - reason.size()), reason) << run.err;
  }
}

TEST(GroupPreparationTest, ADegradedSetWarnsNamingTheMethodAndGroupsOn) {
  TableRows rows = SampleRows();
  DropRowsStartingWith(&rows.triggers, "EM");
  TableFolder folder(rows);
  ToolResult run = RunTool({"group", "-q", "--data", folder.path()}, kRenalRequest + kEmRequest);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "tessel: warning: not every grouping method prepared with the tables in " +
                         folder.path() +
                         "\n  EM did not prepare: EmCombinationLogic could not bind logic \"EM\", "
                         "field \"Combination\"\n");
  std::vector<std::string> answers = SplitLines(run.out);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(answers[0].find(R"("Success":true)"), std::string::npos) << answers[0];
}

// The host's rules for damage, seen through the stand-in plug-in, which reports damage for a
// folder whose path says so; and a plug-in without the report is run as before it existed.
TEST(GroupPreparationTest, DamageStopsTheCommandUnlessAllowed) {
  const std::string damaged = FakeDataDir("damaged");
  const std::string degraded = FakeDataDir("degraded");
  const std::string lines = "  Lists.csv.enc, row 3: first\n  Code.csv.enc, row 1: second\n";
  struct Case {
    const char* what;
    std::string plugin;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
    std::size_t answers;
  } cases[] = {
      {"damage", FakePluginPath(), {"group", "-q", "--data", damaged}, 1,
       "tessel: the tables in " + damaged + " are damaged:\n" + lines +
           "tessel: to use these tables all the same, pass --allow-damaged-tables\n",
       0},
      {"damage in the schema", FakePluginPath(), {"schema", "--data", damaged}, 1,
       "tessel: the tables in " + damaged + " are damaged:\n" + lines +
           "tessel: to use these tables all the same, pass --allow-damaged-tables\n",
       0},
      {"damage allowed", FakePluginPath(),
       {"group", "-q", "--allow-damaged-tables", "--data", damaged}, 0,
       "tessel: warning: grouping with damaged tables in " + damaged + ":\n" + lines, 1},
      {"a plug-in from before the report, degraded", FakePluginBeforeReportPath(),
       {"group", "-q", "--data", degraded}, 0,
       "tessel: warning: not every grouping method prepared with the tables in " + degraded +
           "\n",
       1},
      {"a plug-in from before the report, sound", FakePluginBeforeReportPath(),
       {"group", "-q", "--data", damaged}, 0, "", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--plugin", c.plugin};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult run = RunTool(args, "{}\n");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    if (c.args[0] == "group") {
      EXPECT_EQ(SplitLines(run.out).size(), c.answers) << c.what;
    }
  }
}

}  // namespace
}  // namespace tessel::testing
