// What `tessel group` and `tessel schema` make of a preparation: tables that did not load stop
// them with the loader's reason and nothing grouped; damaged tables stop them unless the person
// allows them; methods that did not prepare are named in a warning and the rest group on.
#include <filesystem>
#include <functional>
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
    // The cause follows: the list database was cut inside a cipher block.
    EXPECT_NE(run.err.find("\ntessel: damage seen in the tables read:\n  Lists.csv.enc, row "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" bytes, not a whole number of 8)\n"), std::string::npos) << run.err;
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

// Damaged table sets built from the sample tables: each is refused with the file and row of
// what was seen, and groups when the person allows it. Every case still loads.
TEST(GroupPreparationTest, DamagedSampleSetsAreRefusedNamingFileAndRow) {
  auto with_crlf = [](TableRows* rows) {
    for (std::string& row : rows->validation_lists) row += "\r";
  };
  // Near the end, where the validation lists lose only one row.
  const std::size_t blank_at = SampleRows().validation_lists.size() - 1;
  auto with_blank_line = [blank_at](TableRows* rows) {
    rows->validation_lists.insert(rows->validation_lists.begin() + blank_at, "");
  };
  auto with_ragged_row = [](TableRows* rows) {
    rows->codes.insert(rows->codes.begin(), "HRG6,UZ01Z");
  };
  const struct {
    const char* what;
    std::function<void(TableRows*)> change;  // of the plain rows
    std::function<void(const TableFolder&)> damage;  // of the enciphered files
    std::string line;                        // the damage line the command shows
  } cases[] = {
      {"CRLF validation lists", with_crlf, nullptr,
       "ValidationLists.csv.enc, row 1: a field ends in a carriage return, as Windows line ends "
       "leave it ("},
      {"a blank line in the validation lists", with_blank_line, nullptr,
       "ValidationLists.csv.enc, row " + std::to_string(blank_at + 1) +
           ": reading stopped here but the text goes on (a blank line)"},
      {"a ragged code row", with_ragged_row, nullptr,
       "Code.csv.enc, row 1: reading stopped here but the text goes on (2 fields where each row "
       "has 4)"},
      {"an empty code table", nullptr,
       [](const TableFolder& folder) { folder.WriteRaw("Code.csv.enc", ""); },
       "Code.csv.enc, row 1: the table is empty"},
      {"a cut combination table", nullptr,
       [](const TableFolder& folder) {
         std::string bytes = ReadFileText(folder.path() + "Combination.csv.enc");
         folder.WriteRaw("Combination.csv.enc", bytes.substr(0, bytes.size() - 3));
       },
       "Combination.csv.enc, row "},
      {"a plain code table in place of the enciphered one", nullptr,
       [](const TableFolder& folder) {
         folder.WriteRaw("Code.csv.enc", "HRG6,Sample,UZ01Z,Data invalid for grouping\n");
       },
       "Code.csv.enc, row 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TableRows rows = SampleRows();
    if (c.change) c.change(&rows);
    TableFolder folder(rows);
    if (c.damage) c.damage(folder);
    ToolResult refused = RunTool({"group", "--data", folder.path()}, kRenalRequest);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(FirstLine(refused.err), "tessel: the tables in " + folder.path() + " are damaged:\n");
    EXPECT_NE(refused.err.find("\n  " + c.line), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("pass --allow-damaged-tables\n"), std::string::npos);

    ToolResult allowed = RunTool(
        {"group", "-q", "--allow-damaged-tables", "--data", folder.path()}, kRenalRequest);
    EXPECT_EQ(allowed.exit_code, 0);
    EXPECT_EQ(FirstLine(allowed.err),
              "tessel: warning: grouping with damaged tables in " + folder.path() + ":\n");
    EXPECT_EQ(SplitLines(allowed.out).size(), 1u);
  }
}

// The sample tables are sound: nothing is said about them.
TEST(GroupPreparationTest, TheSampleTablesAreSilent) {
  ToolResult run = RunTool({"group", "-q", "--data", SampleDataDir()}, kRenalRequest);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
}

// `tessel encipher` refuses plain tables the plug-in would read damaged, before writing
// anything, and mends CRLF line ends only when asked.
TEST(EncipherTest, PlainTablesThatWouldReadDamagedAreRefused) {
  const std::string plain_sample = BuildDir() + "/sample-plain/";
  const struct {
    const char* what;
    const char* table;
    std::string text;
    std::vector<std::string> extra;  // arguments
    int exit_code;
    std::string err;  // the lines naming what was seen; "" for none
  } cases[] = {
      {"CRLF", "ValidationLists", "SEX,1\r\nSEX,2\r\n", {}, 1,
       "ValidationLists.csv, row 1: a field ends in a carriage return, as Windows line ends "
       "leave it (2 rows in all)"},
      {"CRLF, normalised", "ValidationLists", "SEX,1\r\nSEX,2\r\n", {"--normalise-line-ends"},
       0, ""},
      {"a ragged row", "Lists", "L,A,1\nL,B\nL,C,3\n", {"--normalise-line-ends"}, 1,
       "Lists.csv, row 2: reading stopped here but the text goes on (2 fields where each row "
       "has 3)"},
      {"a blank line", "RuleDefs", "\nTRUE,True,Default,1,1,0,Default\n", {}, 1,
       "RuleDefs.csv, row 1: reading stopped here but the text goes on (a blank line)"},
      {"empty", "Code", "", {}, 1, "Code.csv, row 1: the table is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = MakeScratchDir("encipher-src");
    const std::string destination = MakeScratchDir("encipher-dest") + "out/";
    for (const TableFile& table : kTableFiles) {
      WriteFileText(source + table.PlainName(), ReadFileText(plain_sample + table.PlainName()));
    }
    WriteFileText(source + c.table + ".csv", c.text);
    std::vector<std::string> args = {"encipher"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(source);
    args.push_back(destination);
    ToolResult run = RunTool(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(run.err, "");
      ToolResult plain = RunTool({"decipher", destination + c.table + ".csv.enc"});
      EXPECT_EQ(plain.out, "SEX,1\nSEX,2\n");
    } else {
      EXPECT_EQ(run.err, "tessel encipher: " + source + c.err +
                             "\ntessel encipher: nothing was written; mend the rows named above "
                             "(--normalise-line-ends turns CRLF line ends into LF)\n");
      EXPECT_FALSE(std::filesystem::exists(destination)) << "nothing may be written";
    }
  }
}

}  // namespace
}  // namespace tessel::testing
