// The preparation report: what the host learns of the most recent Prepare, before any, after a
// complete table set, a degraded one and loads that fail, with the schema's buffer convention.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/processor.h"
#include "support/table_fixture.h"
#include "support/test_paths.h"

namespace tessel {
namespace {

using testing::DropRowsStartingWith;
using testing::SampleRows;
using testing::TableFolder;
using testing::TableRows;

std::string Report(const Processor& processor) {
  int32_t count = processor.GetPrepareReport(nullptr, 0);
  std::vector<char> buffer(static_cast<std::size_t>(count) + 1);
  processor.GetPrepareReport(buffer.data(), buffer.size());
  return std::string(buffer.data());
}

// The methods part of a report in which every method has `prepared`, except `failed`.
std::string Methods(const std::string& failed = "") {
  std::string text = R"("Methods":[)";
  bool first = true;
  for (const char* name : {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}) {
    if (!first) text += ",";
    first = false;
    text += std::string(R"({"Group":")") + name + R"(","Prepared":)" +
            (failed == name ? "false" : "true") + R"(,"Reason":""})";
  }
  return text + "]";
}

TEST(PrepareReportTest, BeforeAnyPreparationNothingIsLoaded) {
  Processor processor;
  EXPECT_EQ(Report(processor),
            R"({"Loaded":false,"Error":"no tables have been prepared yet","Methods":[],"Damage":[]})");
}

TEST(PrepareReportTest, TheSampleTablesPrepareEveryMethodInSchemaOrder) {
  Processor processor;
  ASSERT_TRUE(processor.Prepare(testing::SampleDataDir().c_str()));
  EXPECT_EQ(Report(processor), R"({"Loaded":true,"Error":"",)" + Methods() + R"(,"Damage":[]})");
}

TEST(PrepareReportTest, ADegradedSetLoadsAndNamesTheMethodThatDidNotPrepare) {
  TableRows rows = SampleRows();
  DropRowsStartingWith(&rows.triggers, "EM");
  TableFolder folder(rows);
  Processor processor;
  EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
  EXPECT_EQ(Report(processor),
            R"({"Loaded":true,"Error":"",)" + Methods("EM") + R"(,"Damage":[]})");
}

TEST(PrepareReportTest, FailedLoadsSayWhyAndListNoMethods) {
  TableRows missing_list = SampleRows();
  missing_list.rules.push_back("Broken,True,Default,1,1,0,NoSuchList");
  TableFolder unknown_list(missing_list);
  TableFolder missing_file(SampleRows());
  missing_file.Remove("Code.csv.enc");
  struct Case {
    const char* what;
    std::string folder;
    std::string error;
  } cases[] = {
      {"a rule naming a list the tables lack", unknown_list.path(),
       "RuleDefs.csv.enc, row " + std::to_string(missing_list.rules.size()) +
           ": InputRules - Rule list missing from list database"},
      {"a file that is not there", missing_file.path(),
       "cannot open " + missing_file.path() + "Code.csv.enc"},
  };
  for (const Case& c : cases) {
    Processor processor;
    ASSERT_TRUE(processor.Prepare(testing::SampleDataDir().c_str())) << c.what;
    EXPECT_FALSE(processor.Prepare(c.folder.c_str())) << c.what;
    const std::string report = Report(processor);
    EXPECT_EQ(Report(processor), R"({"Loaded":false,"Error":")" + c.error +
                                     R"(","Methods":[],"Damage":[]})")
        << c.what;
  }
}

TEST(PrepareReportTest, AReloadReplacesTheReport) {
  Processor processor;
  EXPECT_FALSE(processor.Prepare("/nonexistent/tessel/"));
  ASSERT_TRUE(processor.Prepare(testing::SampleDataDir().c_str()));
  EXPECT_EQ(Report(processor), R"({"Loaded":true,"Error":"",)" + Methods() + R"(,"Damage":[]})");
  EXPECT_FALSE(processor.Prepare(nullptr));
  EXPECT_EQ(Report(processor),
            R"({"Loaded":false,"Error":"no table folder was given","Methods":[],"Damage":[]})");
}

// Any capacity: never a byte past it, always a NUL inside it, and a count that says whether the
// whole text fitted (the text and its NUL) or not (at least the capacity), as for the schema.
TEST(PrepareReportTest, AnyCapacityKeepsTheBufferConvention) {
  Processor processor;
  const std::string whole = Report(processor);
  for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{10},
                               whole.size(), whole.size() + 1, whole.size() + 50}) {
    std::vector<char> buffer(capacity + 8, '#');
    const int32_t count = processor.GetPrepareReport(buffer.data(), capacity);
    if (capacity > whole.size()) {
      EXPECT_EQ(count, static_cast<int32_t>(whole.size()) + 1) << capacity;
    } else {
      EXPECT_GE(count, static_cast<int32_t>(capacity)) << capacity;
    }
    for (std::size_t i = capacity; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], '#') << "written past capacity " << capacity;
    }
    if (capacity == 0) continue;
    const std::size_t kept = std::min(capacity - 1, whole.size());
    EXPECT_EQ(std::string(buffer.data()), whole.substr(0, kept)) << capacity;
  }
}

}  // namespace
}  // namespace tessel
