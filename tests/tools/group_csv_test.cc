// `tessel group --csv`: CSV extracts in, CSV tables out. The answers through CSV are the
// answers through JSON Lines for the same spells, for every method; every input row has its
// row in episodes.csv, in input order, whatever the rows hold and however many jobs group.
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> CsvArgs(const std::string& method, const std::string& out) {
  return {"group", "--data", SampleDataDir(), "--quiet", "--csv", "--method", method, "--out", out};
}

// How each example extract is grouped.
struct ExampleRun {
  std::string file;  // examples/<file>.csv and .jsonl
  std::string method;
  std::vector<std::string> keys;  // --spell-key and --episode-order
};
const std::vector<ExampleRun> kExamples = {
    {"apc", "APC", {"--spell-key", "PROVSPNO", "--episode-order", "EPIORDER"}},
    {"nac", "NAC", {"--spell-key", "Spell"}},
    {"em", "EM", {"--spell-key", "Spell"}},
    {"acc", "ACC", {"--spell-key", "Spell"}},
    {"ncc", "NCC", {"--spell-key", "Spell", "--episode-order", "Day"}},
    {"pcc", "PCC", {"--spell-key", "Spell", "--episode-order", "Day"}},
    {"renal", "NRD", {"--spell-key", "Spell"}},
};

std::string Compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

// The JSON Lines requests the CSV extract stands for: the spells that have episodes (a row is
// an episode), without the extra items, which a table does not ask for.
std::string SameSpellsAsJsonLines(const std::string& text) {
  std::string out;
  for (const std::string& line : SplitLines(text)) {
    rapidjson::Document request;
    request.Parse(line.c_str());
    if (!request.IsObject() || !request["Spell"].HasMember("Episodes") ||
        request["Spell"]["Episodes"].Empty()) {
      continue;
    }
    request.RemoveMember("ExtraEpisodeItems");
    request.RemoveMember("ExtraSpellItems");
    out += Compact(request) + "\n";
  }
  return out;
}

TEST(GroupCsvTest, ExamplesAnswerAsTheirJsonLines) {
  for (const ExampleRun& example : kExamples) {
    std::string dir = MakeScratchDir("csv-example");
    ToolResult csv = RunTool(With(CsvArgs(example.method, dir + "tables"),
                                  With(example.keys, {"-o", dir + "answers.jsonl",
                                                      SourceDir() + "/examples/" + example.file +
                                                          ".csv"})));
    ASSERT_EQ(csv.exit_code, 0) << example.file << ": " << csv.err;
    WriteFileText(dir + "same.jsonl",
                  SameSpellsAsJsonLines(ReadFileText(SourceDir() + "/examples/" + example.file +
                                                     ".jsonl")));
    ToolResult json = RunTool({"group", "--data", SampleDataDir(), "-q", "-j", "1",
                               dir + "same.jsonl"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    ASSERT_FALSE(json.out.empty());
    EXPECT_EQ(ReadFileText(dir + "answers.jsonl"), json.out) << example.file;
  }
}

// Spells made from the examples' own values, shuffled: every field of a template spell may
// take another spell's value, lists another length, and some cells are blank.
struct Workload {
  std::string csv;
  std::string jsonl;
  std::size_t rows = 0;
};

Workload Generate(const ExampleRun& example, int spells, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<rapidjson::Document> templates;
  std::map<std::string, std::vector<std::string>> singles;  // field -> values seen
  std::map<std::string, std::vector<std::string>> codes;    // list field -> codes seen
  std::map<std::string, std::size_t> longest;
  for (const std::string& line :
       SplitLines(SameSpellsAsJsonLines(ReadFileText(SourceDir() + "/examples/" + example.file +
                                                     ".jsonl")))) {
    templates.emplace_back();
    templates.back().Parse(line.c_str());
    for (const auto& episode : templates.back()["Spell"]["Episodes"].GetArray()) {
      for (const auto& member : episode.GetObject()) {
        std::string name = member.name.GetString();
        if (name == "Id") continue;
        if (member.value.IsString()) singles[name].push_back(member.value.GetString());
        if (!member.value.IsArray()) continue;
        longest[name] = std::max<std::size_t>(longest[name], member.value.Size() + 1);
        codes[name];
        for (const auto& code : member.value.GetArray()) codes[name].push_back(code.GetString());
      }
    }
  }
  const bool ordered = example.keys.size() > 2;
  Workload work;
  work.csv = "KEY" + std::string(ordered ? ",ORD" : "");
  for (const auto& [name, values] : singles) work.csv += "," + name;
  for (const auto& [name, count] : longest) {
    for (std::size_t i = 1; i <= count; ++i) work.csv += "," + name + "_" + std::to_string(i);
  }
  work.csv += "\n";
  auto pick = [&random](const std::vector<std::string>& values) {
    return values.empty() ? std::string() : values[random() % values.size()];
  };
  for (int n = 1; n <= spells; ++n) {
    const rapidjson::Document& model = templates[random() % templates.size()];
    const auto& episodes = model["Spell"]["Episodes"];
    std::string key = "K" + std::to_string(n);
    std::string request = "{\"Group\":\"" + example.method + "\",\"Spell\":{\"Id\":\"" + key +
                          "\",\"Episodes\":[";
    std::vector<std::string> rows;
    for (rapidjson::SizeType e = 0; e < episodes.Size(); ++e) {
      const auto& episode = episodes[e];
      std::string id = std::to_string(e + 1);
      std::string row = key + (ordered ? "," + id : "");
      request += std::string(e ? "," : "") + "{\"Id\":\"" + id + "\"";
      for (const auto& [name, values] : singles) {
        std::string value = episode.HasMember(name.c_str()) && episode[name.c_str()].IsString()
                                ? episode[name.c_str()].GetString()
                                : "";
        if (random() % 4 == 0) value = pick(values);
        if (random() % 40 == 0) value = "";
        row += "," + value;
        request += ",\"" + name + "\":\"" + value + "\"";
      }
      for (const auto& [name, count] : longest) {
        std::vector<std::string> list;
        if (episode.HasMember(name.c_str())) {
          for (const auto& code : episode[name.c_str()].GetArray()) {
            list.push_back(code.GetString());
          }
        }
        if (random() % 3 == 0) {
          list.resize(random() % count);
          for (std::string& code : list) code = pick(codes[name]);
        }
        // An inner blank keeps its place; a blank at the end is no code.
        if (list.size() > 1 && random() % 10 == 0) list[0] = "";
        request += ",\"" + name + "\":[";
        for (std::size_t i = 0; i < count; ++i) {
          row += "," + (i < list.size() ? list[i] : "");
          if (i < list.size()) request += std::string(i ? "," : "") + "\"" + list[i] + "\"";
        }
        request += "]";
      }
      request += "}";
      rows.push_back(row + "\n");
    }
    // Rows of a spell may come in any order when an order column sorts them.
    if (ordered) std::shuffle(rows.begin(), rows.end(), random);
    for (const std::string& row : rows) work.csv += row;
    work.rows += rows.size();
    work.jsonl += request + "]}}\n";
  }
  return work;
}

// A summary without its time, which differs from run to run.
std::string WithoutSeconds(const std::string& summary) {
  rapidjson::Document document;
  document.Parse(summary.c_str());
  if (!document.IsObject()) return summary;
  document.RemoveMember("Seconds");
  return Compact(document);
}

std::vector<std::string> Tables(const std::string& folder) {
  std::vector<std::string> texts;
  for (const char* name : {"episodes.csv", "spells.csv", "unbundled.csv", "lists.csv",
                           "errors.csv"}) {
    texts.push_back(ReadFileText(folder + "/" + name));
  }
  return texts;
}

TEST(GroupCsvTest, GeneratedSpellsAnswerAsJsonLinesWithAnyNumberOfJobs) {
  for (const ExampleRun& example : kExamples) {
    // More spells than two batches of the worker pool, so that several workers share them.
    Workload work = Generate(example, 1200, 11);
    std::string dir = MakeScratchDir("csv-generated");
    WriteFileText(dir + "spells.csv", work.csv);
    WriteFileText(dir + "spells.jsonl", work.jsonl);
    std::vector<std::string> keys = {"--spell-key", "KEY"};
    if (example.keys.size() > 2) keys = {"--spell-key", "KEY", "--episode-order", "ORD"};
    ToolResult one = RunTool(With(CsvArgs(example.method, dir + "one"),
                                  With(keys, {"-j", "1", "-o", dir + "one.jsonl", "--summary",
                                              dir + "one.json", dir + "spells.csv"})));
    ASSERT_EQ(one.exit_code, 0) << example.file << ": " << one.err;
    ToolResult four = RunTool(With(CsvArgs(example.method, dir + "four"),
                                   With(keys, {"-j", "4", "-o", dir + "four.jsonl",
                                               dir + "spells.csv"})));
    ASSERT_EQ(four.exit_code, 0) << four.err;
    ToolResult json = RunTool({"group", "--data", SampleDataDir(), "-q", "-j", "1",
                               "--summary", dir + "json.json", dir + "spells.jsonl"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(ReadFileText(dir + "one.jsonl"), json.out) << example.file;
    // The tables count what they read of each answer: the same figures as a JSON Lines run.
    EXPECT_EQ(WithoutSeconds(ReadFileText(dir + "one.json")),
              WithoutSeconds(ReadFileText(dir + "json.json")))
        << example.file;
    EXPECT_EQ(ReadFileText(dir + "four.jsonl"), json.out) << example.file;
    EXPECT_EQ(Tables(dir + "one"), Tables(dir + "four")) << example.file;
    EXPECT_EQ(SplitLines(Tables(dir + "one")[0]).size(), work.rows + 1) << example.file;
  }
}

// The corners of the format and of the rows, through the whole command: a byte-order mark and
// CRLF, a quoted field with a line feed and the delimiter, a row with a field too many, a key
// that comes back, a blank key, a last row without a line end whose quote never closes.
TEST(GroupCsvTest, EveryRowHasItsRowInInputOrder) {
  std::string dir = MakeScratchDir("csv-rows");
  WriteFileText(dir + "renal.csv",
                "\xEF\xBB\xBF" "Id;Key;RenalMod;RenalSite;Age;Note\r\n"
                "1;K1;HD;HOSP;45;\"two\r\nlines; and more\"\r\n"
                "1;K2;HD;HOSP;45;x;surplus\r\n"
                "1;K3;CAPD;HOME;50;\r\n"
                "1;K1;HD;HOSP;45;back\r\n"
                "1;;HD;HOSP;45;blank key\r\n"
                "1;K4;HD;HOSP;45;\"open\r\n");
  ToolResult run = RunTool(With(CsvArgs("NRD", dir + "out"),
                                {"--spell-key", "Key", "--keep", "Note", "--delimiter", ";",
                                 "--summary", dir + "summary.json", "--report",
                                 dir + "report.html", dir + "renal.csv"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileText(dir + "out/episodes.csv"),
            "Key;Note;Spell;Episode;Success;HRG\n"
            "K1;\"two\r\nlines; and more\";K1;1;true;LD01A\n"
            ";;;;false;\n"
            "K3;;K3;1;true;LD05A\n"
            "K1;back;;;false;\n"
            ";blank key;;;false;\n"
            ";;;;false;\n");
  const std::string file = dir + "renal.csv";
  EXPECT_EQ(ReadFileText(dir + "out/errors.csv"),
            "File;Line;Spell;Episode;Field;Message;Value;Index;Section\n" +
                file + ";4;;;ROW;the row has 7 fields, the header 6;;;\n" +
                file + ";6;;;ROW;\"the spell key K1 came back after other keys (first seen on "
                       "line 2); the input must be sorted by Key\";;;\n" +
                file + ";7;;;ROW;the spell key Key is blank;;;\n" +
                file + ";8;;;ROW;the quoted field opened on line 8 runs to the end of the "
                       "file;;;\n");
  rapidjson::Document summary;
  summary.Parse(ReadFileText(dir + "summary.json").c_str());
  ASSERT_TRUE(summary.IsObject());
  EXPECT_EQ(summary["Grouped"].GetUint64(), 2u);
  EXPECT_EQ(summary["NotRequests"].GetUint64(), 4u);  // the rows that were not grouped
  EXPECT_EQ(ReadFileText(dir + "out/summary.json"), ReadFileText(dir + "summary.json"));
  EXPECT_NE(ReadFileText(dir + "report.html").find("<b>4</b><span>not a request</span>"),
            std::string::npos);
}

TEST(GroupCsvTest, AnEmptyFileAndAHeaderOnlyGiveTablesWithHeaders) {
  std::string dir = MakeScratchDir("csv-empty");
  WriteFileText(dir + "empty.csv", "");
  WriteFileText(dir + "header.csv", "RenalMod,RenalSite,Age");
  ToolResult run = RunTool(With(CsvArgs("NRD", dir + "out"), {dir + "empty.csv",
                                                               dir + "header.csv"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileText(dir + "out/episodes.csv"), "Spell,Episode,Success,HRG\n");
  EXPECT_EQ(ReadFileText(dir + "out/errors.csv"),
            "File,Line,Spell,Episode,Field,Message,Value,Index,Section\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "out/spells.csv"));  // renal reports no spell
}

// A table that cannot be written fails the run, whether its rows go out while grouping (a large
// extract) or only when the tables are closed (a small one), in this process or from workers.
// In this process a large extract's rows go out as they grow, so the run stops there: the
// answers written (-o) are fewer than its spells.
TEST(GroupCsvTest, TablesThatCannotBeWrittenFailTheRun) {
  std::string dir = MakeScratchDir("csv-full");
  Workload work = Generate(kExamples[0], 6000, 5);
  WriteFileText(dir + "large.csv", work.csv);
  const std::string small = SourceDir() + "/examples/apc.csv";
  for (const std::string& input : {small, dir + "large.csv"}) {
    for (const char* jobs : {"1", "3"}) {
      const std::string out = dir + "out-" + jobs;
      std::filesystem::remove_all(out);
      std::filesystem::create_directories(out);
      std::filesystem::create_symlink("/dev/full", out + "/episodes.csv");
      const std::vector<std::string> keys =
          input == small ? kExamples[0].keys
                         : std::vector<std::string>{"--spell-key", "KEY", "--episode-order", "ORD"};
      const std::string answers = out + ".jsonl";
      ToolResult run =
          RunTool(With(CsvArgs("APC", out), With(keys, {"-j", jobs, "-o", answers, input})));
      EXPECT_EQ(run.exit_code, 1) << input << " -j " << jobs;
      EXPECT_EQ(run.err, "tessel group: cannot write the answers to " + out +
                             "/episodes.csv: No space left on device\n")
          << input << " -j " << jobs;
      if (input != small && std::string(jobs) == "1") {
        EXPECT_LT(SplitLines(ReadFileText(answers)).size(), 6000u);
      }
    }
  }
}

// Problems with the words or the header stop the run before anything is grouped or written.
TEST(GroupCsvTest, RefusedBeforeGrouping) {
  std::string dir = MakeScratchDir("csv-refused");
  WriteFileText(dir + "apc.csv", "PROVSPNO,STARTAGE,Age,SEX\nS1,40,40,1\n");
  WriteFileText(dir + "bad.map", "years\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--spell-key", "PROVSPNO"}, 1, "field Age is claimed by columns STARTAGE, Age"},
      {{"--spell-key", "PROVSPNO"}, 1, "required field Diagnosis has no column"},
      {{"--spell-key", "PROVSPNO"}, 1, "the header has PROVSPNO, STARTAGE, Age, SEX"},
      {{}, 2, "APC groups spells of several episodes"},
      {{"--spell-key", "PROVSPNO", "--map", dir + "bad.map"}, 1, "bad.map: line 1 is not a pair"},
      {{"--spell-key", "PROVSPNO", "--delimiter", ":"}, 2, "--delimiter takes"},
  };
  for (const Case& c : cases) {
    ToolResult run = RunTool(With(CsvArgs("APC", dir + "out"), With(c.args, {dir + "apc.csv"})));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "out")) << c.message;
  }
  ToolResult unknown = RunTool(With(CsvArgs("RENAL", dir + "out"), {dir + "apc.csv"}));
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("no grouping method RENAL"), std::string::npos) << unknown.err;
  ToolResult json = RunTool({"group", "--data", SampleDataDir(), "--method", "APC",
                             dir + "apc.csv"});
  EXPECT_EQ(json.exit_code, 2);
  EXPECT_NE(json.err.find("--method is for CSV extracts: add --csv"), std::string::npos);
}

}  // namespace
}  // namespace tessel::testing
