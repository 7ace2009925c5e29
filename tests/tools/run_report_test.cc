// The page of `tessel group --report`: its figures are those of the summary JSON of the same
// run, it is one self-contained file whose texts from the run are escaped, and a real browser
// (headless Chromium, started here) shows it without a script error.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

// The browser: $TESSEL_CHROMIUM, else Debian's.
const char* Chromium() {
  const char* setting = std::getenv("TESSEL_CHROMIUM");
  return setting && *setting ? setting : "/usr/bin/chromium";
}

std::string Thousands(uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (c == '\'') out += "&#39;";
    else out.push_back(c);
  }
  return out;
}

class RunReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDir("run-report");
    std::string text = WorkloadText(GenerateWorkload(1500, 3));
    // A method name is whatever the request says: the page must show it as text.
    text += "{\"Group\":\"<i>x&y</i>\",\"Spell\":{\"Id\":\"Z\",\"Episodes\":[]}}\n";
    WriteFileText(dir_ + "requests.jsonl", text);
    ToolResult run = RunTool({"group", "--data", SampleDataDir(), "-q", "-j", "3",
                              "--summary", dir_ + "summary.json", "--report",
                              dir_ + "report.html", dir_ + "requests.jsonl"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    page_ = ReadFileText(dir_ + "report.html");
    summary_.Parse(ReadFileText(dir_ + "summary.json").c_str());
    ASSERT_TRUE(summary_.IsObject());
  }

  bool Shows(const std::string& text) const { return page_.find(text) != std::string::npos; }

  std::string dir_;
  std::string page_;
  rapidjson::Document summary_;
};

TEST_F(RunReportTest, ShowsTheFiguresOfTheSummary) {
  for (const char* name : {"Records", "Grouped", "Failed", "NotRequests"}) {
    EXPECT_TRUE(Shows("<b>" + Thousands(summary_[name].GetUint64()) + "</b>")) << name;
  }
  for (const auto& method : summary_["Methods"].GetArray()) {
    std::string row = "<tr><td>" + HtmlEscaped(method["Group"].GetString()) +
                      "</td><td class=\"n\">" + Thousands(method["Records"].GetUint64()) +
                      "</td><td class=\"n\">" + Thousands(method["Grouped"].GetUint64()) +
                      "</td><td class=\"n\">" + Thousands(method["Failed"].GetUint64()) + "</td>";
    EXPECT_TRUE(Shows(row)) << row;
  }
  ASSERT_FALSE(summary_["HRGs"].Empty());
  for (const auto& hrg : summary_["HRGs"].GetArray()) {
    EXPECT_TRUE(Shows(">" + std::string(hrg["HRG"].GetString()) + "</text>"));
    EXPECT_TRUE(Shows(">" + Thousands(hrg["Count"].GetUint64()) + "</text>"));
  }
  ASSERT_FALSE(summary_["Errors"].Empty());
  for (const auto& error : summary_["Errors"].GetArray()) {
    std::string row = "<tr><td class=\"n\">" + Thousands(error["Count"].GetUint64()) +
                      "</td><td>" + HtmlEscaped(error["Field"].GetString()) + "</td><td>" +
                      HtmlEscaped(error["Message"].GetString()) + "</td></tr>";
    EXPECT_TRUE(Shows(row)) << row;
  }
  ASSERT_TRUE(summary_.HasMember("SpellDurations"));
  for (const char* spread : {"SpellDurations", "EpisodeCounts"}) {
    for (const auto& range : summary_[spread].GetArray()) {
      const char* unit = range.HasMember("Days") ? "Days" : "Episodes";
      EXPECT_TRUE(Shows(">" + std::string(range[unit].GetString()) + "</text>")) << spread;
    }
  }
}

TEST_F(RunReportTest, IsOneFileAndShowsTheRunsTextsAsText) {
  EXPECT_TRUE(Shows("&lt;i&gt;x&amp;y&lt;/i&gt;"));
  EXPECT_FALSE(Shows("<i>x"));
  for (const char* outside : {"<script", "<link", "src=", "href=", "url(", "@import"}) {
    EXPECT_FALSE(Shows(outside)) << outside;
  }
}

TEST_F(RunReportTest, ChromiumShowsItWithoutAScriptError) {
  const char* chromium = Chromium();
  if (access(chromium, X_OK) != 0) GTEST_SKIP() << chromium << " is not installed";
  std::string profile = MakeScratchDir("chromium-profile");
  std::vector<std::string> words = {
      chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0", "--dump-dom",
      "file://" + dir_ + "report.html"};
  if (geteuid() == 0) words.insert(words.begin() + 1, "--no-sandbox");
  std::string command;
  for (const std::string& word : words) command += "'" + word + "' ";
  command += ">'" + dir_ + "dom.html' 2>'" + dir_ + "chromium.log'";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileText(dir_ + "chromium.log");
  std::string dom = ReadFileText(dir_ + "dom.html");
  std::string log = ReadFileText(dir_ + "chromium.log");
  // Chromium logs every console message, an uncaught error among them, as CONSOLE.
  EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
  EXPECT_NE(dom.find("<h1>Grouping run</h1>"), std::string::npos);
  EXPECT_NE(dom.find("<svg"), std::string::npos);
  EXPECT_NE(dom.find("<rect"), std::string::npos);
}

}  // namespace
}  // namespace tessel::testing
