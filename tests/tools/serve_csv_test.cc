// POST /v1/request-from-csv over real HTTP on the loopback address, with the sample tables:
// pasted rows of an extract give the request that `tessel group --csv` groups for the same
// spell (so the answer to it is the CSV run's answer), and what cannot be mapped or read is
// answered with the tabular layer's message naming the fields, columns or line.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/serve_client.h"
#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

struct Extract {
  std::string file, method, key, order;
};

std::string Query(const Extract& extract) {
  std::string query = "/v1/request-from-csv?method=" + extract.method;
  if (!extract.key.empty()) query += "&spell_key=" + extract.key;
  if (!extract.order.empty()) query += "&episode_order=" + extract.order;
  return query;
}

// The answers a CSV run writes with -o, one line per spell in spell order.
std::vector<std::string> AnswersOfCsvRun(const Extract& extract) {
  std::string out = MakeScratchDir("serve-csv-" + extract.file);
  std::vector<std::string> words = {"group", "--csv", "--method", extract.method, "--data",
                                    SampleDataDir(), "--jobs", "1", "--quiet", "--out", out,
                                    "-o", out + "/answers.jsonl"};
  if (!extract.key.empty()) words.insert(words.end(), {"--spell-key", extract.key});
  if (!extract.order.empty()) words.insert(words.end(), {"--episode-order", extract.order});
  words.push_back(SourceDir() + "/examples/" + extract.file);
  ToolResult run = RunTool(words);
  EXPECT_LE(run.exit_code, 1) << run.err;  // 1: some spells have errors, as the examples mean
  return SplitLines(ReadFileText(out + "/answers.jsonl"));
}

// The rows of each spell, by the key's column (the first), in file order of first rows.
std::vector<std::vector<std::string>> RowsBySpell(const std::vector<std::string>& rows) {
  std::vector<std::vector<std::string>> spells;
  std::string last;
  for (const std::string& row : rows) {
    std::string key = row.substr(0, row.find(','));
    if (spells.empty() || key != last) spells.emplace_back();
    spells.back().push_back(row);
    last = key;
  }
  return spells;
}

class ServeCsvTest : public SampleServiceTest {};

TEST_F(ServeCsvTest, PastedRowsGiveTheRequestThatACsvRunGroups) {
  const std::vector<Extract> extracts = {
      {"apc.csv", "APC", "PROVSPNO", "EPIORDER"},  // spells of several episodes, out of order
      {"ncc.csv", "NCC", "Spell", "Day"},
      {"em.csv", "EM", "Spell", ""},
  };
  for (const Extract& extract : extracts) {
    SCOPED_TRACE(extract.file);
    std::vector<std::string> lines = SplitLines(ReadFileText(SourceDir() + "/examples/" +
                                                             extract.file));
    std::vector<std::string> rows(lines.begin() + 1, lines.end());
    std::vector<std::vector<std::string>> spells = RowsBySpell(rows);
    std::vector<std::string> expected = AnswersOfCsvRun(extract);
    ASSERT_EQ(expected.size(), spells.size());
    HttpConnection connection(service_->port());
    for (std::size_t i = 0; i < spells.size(); ++i) {
      std::string pasted = lines[0] + "\n";
      for (const std::string& row : spells[i]) pasted += row + "\r\n";
      HttpReply made = connection.Call("POST", Query(extract), pasted, "text/csv");
      ASSERT_EQ(made.status, 200) << pasted << made.body;
      EXPECT_EQ(made.headers["content-type"], "application/json");
      HttpReply answer = connection.Call("POST", "/v1/group", made.body, "application/json");
      EXPECT_EQ(answer.body, expected[i]) << made.body;
    }
    // Pasting the whole extract fills the form with its first spell only.
    HttpReply whole = connection.Call("POST", Query(extract), JoinLines(lines, 0, lines.size()),
                                      "text/csv");
    EXPECT_EQ(connection.Call("POST", "/v1/group", whole.body, "application/json").body,
              expected[0]);
  }
}

TEST_F(ServeCsvTest, RowsCopiedFromASpreadsheetAreTabSeparated) {
  HttpReply comma = CallOnce(service_->port(), "POST", "/v1/request-from-csv?method=EM",
                             "Age,AEPatGroup,Invest_01\n34,60,01\n", "text/csv");
  HttpReply tab = CallOnce(service_->port(), "POST",
                           "/v1/request-from-csv?method=EM&delimiter=tab",
                           "Age\tAEPatGroup\tInvest_01\n34\t60\t01\n", "text/plain;charset=UTF-8");
  ASSERT_EQ(comma.status, 200) << comma.body;
  EXPECT_EQ(tab.status, 200) << tab.body;
  EXPECT_EQ(tab.body, comma.body);
  EXPECT_NE(tab.body.find("\"Invest\":[\"01\"]"), std::string::npos) << tab.body;
}

TEST_F(ServeCsvTest, WhatCannotBeMappedOrReadIsAnsweredWithTheReason) {
  const std::string em = "/v1/request-from-csv?method=EM&spell_key=Spell";
  struct Case {
    std::string method, target, body, type;
    int status;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"POST", em, "Spell,Invest_01\nS1,01\n", "text/csv", 422,
       {"required field Age has no column", "the header has Spell, Invest_01"}},
      {"POST", em, "Spell,ARRIVALAGE,Age,AEPatGroup\nS1,40,40,60\n", "text/csv", 422,
       {"field Age is claimed by columns ARRIVALAGE, Age"}},
      {"POST", em, "Spell,Age,AEPatGroup\n", "text/csv", 422, {"no rows"}},
      {"POST", em, "", "text/csv", 422, {"empty"}},
      {"POST", em, "Spell,Age,AEPatGroup\nS1,40\n", "text/csv", 422, {"line 2: "}},
      // A bad row within the first spell spoils it (its key unread, it stands with the spell
      // before it); one in a later spell does not.
      {"POST", em, "Spell,Age,AEPatGroup\nS1,40,60\nS1,41,\"6\"0\n", "text/csv", 422,
       {"line 3: "}},
      {"POST", em, "Spell,Age,AEPatGroup\nS1,40,60\nS2,41,60\nS2,42\n", "text/csv", 200,
       {"\"S1\""}},
      {"POST", "/v1/request-from-csv?method=APC", "PROVSPNO\nS1\n", "text/csv", 400,
       {"ties a spell's rows together"}},
      {"POST", "/v1/request-from-csv?method=XYZ", "Age\n4\n", "text/csv", 400, {"XYZ"}},
      {"POST", "/v1/request-from-csv", "Age\n4\n", "text/csv", 400, {"method"}},
      {"POST", "/v1/request-from-csv?method=EM&method=APC", "Age\n4\n", "text/csv", 400,
       {"method is given twice"}},
      {"POST", "/v1/request-from-csv?method=EM&sheet=1", "Age\n4\n", "text/csv", 400,
       {"unknown parameter sheet"}},
      {"POST", "/v1/request-from-csv?method=EM&delimiter=%3A", "Age\n4\n", "text/csv", 400,
       {"not :"}},
      {"POST", "/v1/request-from-csv?method=EM", "{}", "application/json", 415, {"text/csv"}},
      {"GET", "/v1/request-from-csv?method=EM", "", "", 405, {"POST"}},
  };
  std::string rows = "Spell,Age,AEPatGroup\n";
  for (int i = 0; i < 1000; ++i) rows += "S1,40,60\n";
  EXPECT_EQ(CallOnce(service_->port(), "POST", em, rows + "S2,40,60\n", "text/csv").status, 200);
  HttpReply long_spell = CallOnce(service_->port(), "POST", em, rows + "S1,40,60\n", "text/csv");
  EXPECT_EQ(long_spell.status, 422);
  EXPECT_NE(long_spell.body.find("runs past 1000 rows"), std::string::npos) << long_spell.body;
  for (const Case& c : cases) {
    HttpReply reply = CallOnce(service_->port(), c.method, c.target, c.body, c.type);
    EXPECT_EQ(reply.status, c.status) << c.target << "\n" << c.body << reply.body;
    EXPECT_EQ(reply.headers["content-type"], "application/json") << c.target;
    for (const std::string& part : c.says) {
      EXPECT_NE(reply.body.find(part), std::string::npos) << c.target << ": " << reply.body;
    }
  }
  // Percent-encoding is undone: a column name with a blank still names its column.
  HttpReply spaced = CallOnce(service_->port(), "POST",
                              "/v1/request-from-csv?method=EM&spell_key=Spell%20No",
                              "Spell No,Age,AEPatGroup\nS 9,40,60\n", "text/csv");
  EXPECT_EQ(spaced.status, 200) << spaced.body;
  EXPECT_NE(spaced.body.find("\"Id\":\"S 9\""), std::string::npos) << spaced.body;
}

}  // namespace
}  // namespace tessel::testing
