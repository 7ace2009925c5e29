// `tessel group --csv` with workers: each worker turns its answers into table rows and counts
// them, so the tables, the answers and the summary must come out as the same bytes as with one
// job wherever the batches happen to end: inside runs of spells whose rows hold line feeds, at
// a spell too long for a batch's room, at a key that comes back batches after it was first
// seen. A worker that dies leaves tables that hold exactly the rows of the spells before.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

std::vector<std::string> Tables(const std::string& folder) {
  std::vector<std::string> texts;
  for (const char* name : {"episodes.csv", "spells.csv", "unbundled.csv", "lists.csv",
                           "errors.csv", "summary.json"}) {
    texts.push_back(ReadFileText(folder + "/" + name));
  }
  // The summary's time and job count differ from run to run.
  std::string& summary = texts.back();
  const std::size_t at = summary.find("\"Seconds\":");
  const std::size_t end = summary.find(",\"Methods\"");
  if (at != std::string::npos && end != std::string::npos) summary.erase(at, end - at);
  return texts;
}

// The admitted care example's rows, each with a note cell appended: the rows to make spells of.
std::vector<std::string> ExampleRows(std::string* header) {
  std::vector<std::string> lines = SplitLines(ReadFileText(SourceDir() + "/examples/apc.csv"));
  *header = lines.front() + ",NOTE";
  std::vector<std::string> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // PROVSPNO and EPIORDER lead; the rest is the episode.
    const std::string& line = lines[i];
    rows.push_back(line.substr(line.find(',', line.find(',') + 1)));
  }
  return rows;
}

TEST(GroupCsvJobsTest, TheSameBytesWhereverTheBatchesEnd) {
  std::string header;
  const std::vector<std::string> rows = ExampleRows(&header);
  std::string csv = header + "\n";
  int line = 1;
  int first_line_of_s5 = 0;
  auto add_row = [&](const std::string& key, int order, const std::string& episode,
                     const std::string& note) {
    csv += key + "," + std::to_string(order) + episode + "," + note + "\n";
    ++line;
  };
  for (int n = 1; n <= 1400; ++n) {
    const std::string key = "S" + std::to_string(n);
    if (n == 5) first_line_of_s5 = line + 1;
    // Two episodes each, the second first in the file, each with a note that spans lines, so
    // that every batch ends at such a spell.
    const std::string& episode = rows[n % rows.size()];
    add_row(key, 2, episode, "\"second,\nof " + key + "\"");
    line += 1;  // the note's line feed
    add_row(key, 1, episode, "\"first\r\nof \"\"" + key + "\"\"\"");
    line += 1;
    if (n == 700) {
      // A spell whose request is far larger than a batch's room goes through a pipe with all
      // its rows.
      for (int e = 1; e <= 2500; ++e) add_row("LONG", e, rows[e % rows.size()], "x");
      // A key seen batches ago, a blank key and a ragged row: rows that are not grouped.
      add_row("S5", 1, rows[0], "back");
      add_row("", 1, rows[0], "blank");
      csv += "S701,1,ragged\n";
      ++line;
    }
  }
  const std::string dir = MakeScratchDir("csv-jobs");
  WriteFileText(dir + "spells.csv", csv);
  auto run = [&](const std::string& jobs) {
    ToolResult result = RunTool({"group", "--data", SampleDataDir(), "--quiet", "--csv",
                                 "--method", "APC", "--spell-key", "PROVSPNO", "--episode-order",
                                 "EPIORDER", "--keep", "NOTE", "--out", dir + "out" + jobs, "-o",
                                 dir + "answers" + jobs, "-j", jobs, dir + "spells.csv"});
    EXPECT_EQ(result.exit_code, 0) << jobs << ": " << result.err;
  };
  run("1");
  const std::vector<std::string> one = Tables(dir + "out1");
  EXPECT_EQ(SplitLines(one[0]).size(), 1u + 1400 * 2 + 2500 + 3 + 1400 * 2)  // notes span lines
      << "every row has its row in episodes.csv";
  EXPECT_NE(one[4].find("the spell key S5 came back after other keys (first seen on line " +
                        std::to_string(first_line_of_s5) + ")"),
            std::string::npos)
      << one[4].substr(0, 2000);
  EXPECT_NE(one[1].find("\nLONG,"), std::string::npos);
  for (const char* jobs : {"2", "3", "8"}) {
    run(jobs);
    EXPECT_EQ(Tables(dir + "out" + std::string(jobs)), one) << jobs << " jobs";
    EXPECT_EQ(ReadFileText(dir + "answers" + jobs), ReadFileText(dir + "answers1"))
        << jobs << " jobs";
  }
}

// Where the workers parse the rows this process only cut into spells, both must read every
// corner of the format alike: each extract groups to the same bytes with workers as with one
// job. Every case's rows stand in many spells, so that its odd row lands inside a worker's
// share of the rows rather than at the start.
TEST(GroupCsvJobsTest, WorkersReadTheRowsAsOneJobDoes) {
  std::string header;
  const std::vector<std::string> rows = ExampleRows(&header);
  // `count` spells of two rows, in the form `row` gives each, keys from `first`.
  auto spells = [&](int first, int count, const std::string& end,
                    const std::string& delimiter = ",") {
    std::string text;
    for (int n = first; n < first + count; ++n) {
      for (int order : {2, 1}) {
        std::string row = "S" + std::to_string(n) + "," + std::to_string(order) +
                          rows[n % rows.size()] + ",\"n\"\"" + std::to_string(n) + "\"\"\"";
        if (delimiter != ",") {
          for (char& c : row) c = c == ',' ? delimiter[0] : c;
        }
        text += row + end;
      }
    }
    return text;
  };
  std::string semicolon_header = header;
  for (char& c : semicolon_header) c = c == ',' ? ';' : c;
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> options;
    const char* shows;  // what errors.csv holds, "" for none
  };
  const std::vector<Case> cases = {
      {"a byte-order mark, CRLF, blank lines and no last line end",
       {"\xEF\xBB\xBF" + header + "\r\n" + spells(1, 300, "\r\n") + "\r\n\n" +
        spells(301, 300, "\r\n") + "S601,1" + rows[0] + ",last"},
       {},
       ""},
      {"a quote that runs to the end of the file",
       {header + "\n" + spells(1, 400, "\n") + "S401,1" + rows[1] + ",\"open\nS402,1" +
        rows[2] + ",x\n"},
       {},
       "in0.csv,802,,,ROW,the quoted field opened on line 802 runs to the end of the file"},
      {"text after a closing quote and a ragged row inside spells",
       {header + "\n" + spells(1, 300, "\n") + "S300,3" + rows[1] + ",\"a\"b\n" + "S300,4,x\n" +
        spells(301, 300, "\n")},
       {},
       "the row has 3 fields, the header 23"},
      {"a spell that goes on into the next file and a key that comes back there",
       {header + "\n" + spells(1, 300, "\n"),
        header + "\n" + "S300,3" + rows[3] + ",next file\n" + spells(301, 300, "\n") +
            "S7,1" + rows[0] + ",back\n" + spells(601, 10, "\n")},
       {},
       "came back after other keys (first seen on line 14 of "},
      {"semicolons", {semicolon_header + "\n" + spells(1, 600, "\n", ";")}, {"--delimiter", ";"}, ""},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& test = cases[c];
    const std::string dir = MakeScratchDir("csv-corners-" + std::to_string(c));
    std::vector<std::string> paths;
    for (std::size_t f = 0; f < test.files.size(); ++f) {
      paths.push_back(dir + "in" + std::to_string(f) + ".csv");
      WriteFileText(paths.back(), test.files[f]);
    }
    auto run = [&](const std::string& jobs) {
      std::vector<std::string> args = {"group", "--data", SampleDataDir(), "--quiet", "--csv",
                                       "--method", "APC", "--spell-key", "PROVSPNO",
                                       "--episode-order", "EPIORDER", "--keep", "NOTE", "--out",
                                       dir + "out" + jobs, "-o", dir + "answers" + jobs, "-j",
                                       jobs};
      args.insert(args.end(), test.options.begin(), test.options.end());
      args.insert(args.end(), paths.begin(), paths.end());
      ToolResult result = RunTool(args);
      EXPECT_EQ(result.exit_code, 0) << test.name << ", " << jobs << ": " << result.err;
    };
    run("1");
    const std::vector<std::string> one = Tables(dir + "out1");
    EXPECT_GT(SplitLines(one[1]).size(), 300u) << test.name;
    EXPECT_NE(one[4].find(test.shows), std::string::npos) << test.name << "\n" << one[4].substr(one[4].size() - std::min<std::size_t>(one[4].size(), 700));
    for (const char* jobs : {"2", "8"}) {
      run(jobs);
      EXPECT_EQ(Tables(dir + "out" + std::string(jobs)), one) << test.name << ", " << jobs;
      EXPECT_EQ(ReadFileText(dir + "answers" + jobs), ReadFileText(dir + "answers1"))
          << test.name << ", " << jobs;
    }
  }
}

// A worker killed by its plug-in: the run fails naming the spell's first line, and every
// table holds the rows of the spells answered before it, as a run over just those would.
TEST(GroupCsvJobsTest, AWorkerThatDiesLeavesTheRowsOfTheSpellsBefore) {
  const std::string data = FakeDataDir("tabular");
  const std::string dir = MakeScratchDir("csv-death");
  std::string before = "K,Age,DIAG_01,DIAG_02\n";
  int line = 1;
  for (int n = 1; n <= 1500; ++n) {
    for (int e = 0; e <= n % 3; ++e) {
      before += "K" + std::to_string(n) + "," + std::to_string(20 + e) + ",\"A\nB\",C\n";
      line += 2;
    }
  }
  const int marked_line = line + 1;
  const std::string after = "DEAD,40,ABORT_HERE,\nDEAD,41,X,\nK9999,40,X,\n";
  WriteFileText(dir + "healthy.csv", before);
  WriteFileText(dir + "dying.csv", before + after);
  auto run = [&](const std::string& jobs, const std::string& file, const std::string& out) {
    return RunTool({"--plugin", FakePluginPath(), "group", "--data", data, "--quiet", "--csv",
                    "--method", "T", "--spell-key", "K", "--out", dir + out, "-o",
                    dir + out + ".jsonl", "-j", jobs, dir + file});
  };
  ToolResult healthy = run("1", "healthy.csv", "healthy");
  ASSERT_EQ(healthy.exit_code, 0) << healthy.err;
  const std::vector<std::string> whole = Tables(dir + "healthy");
  for (const char* jobs : {"2", "4", "8"}) {
    const std::string out = std::string("dying") + jobs;
    ToolResult dying = run(jobs, "dying.csv", out);
    EXPECT_EQ(dying.exit_code, 1) << jobs;
    const std::size_t answered = SplitLines(ReadFileText(dir + out + ".jsonl")).size();
    EXPECT_NE(dying.err.find("was killed by signal 6 (Aborted) while grouping " + dir +
                             "dying.csv line " + std::to_string(marked_line) +
                             "; the output holds the answers to the first " +
                             std::to_string(answered) + " lines\n"),
              std::string::npos)
        << dying.err;
    const std::vector<std::string> part = Tables(dir + out);
    for (std::size_t t = 0; t + 1 < part.size(); ++t) {
      // Whole rows of whole spells, in order: the start of the healthy run's table.
      EXPECT_EQ(whole[t].compare(0, part[t].size(), part[t]), 0) << jobs << " table " << t;
      EXPECT_EQ(part[t].back(), '\n') << jobs << " table " << t;
    }
    // The spells table has a row per answered spell.
    EXPECT_EQ(SplitLines(part[1]).size(), answered + 1) << jobs;
  }
}

}  // namespace
}  // namespace tessel::testing
