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

// The methods part of a report in which every method has `prepared`, except `failed`, which
// gives `reason` (JSON text, escaped).
std::string Methods(const std::string& failed = "", const std::string& reason = "") {
  std::string text = R"("Methods":[)";
  bool first = true;
  for (const char* name : {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}) {
    if (!first) text += ",";
    first = false;
    text += std::string(R"({"Group":")") + name + R"(","Prepared":)" +
            (failed == name ? "false" : "true") + R"(,"Reason":")" +
            (failed == name ? reason : "") + R"("})";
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
  const std::string reason =
      R"(EmCombinationLogic could not bind logic \"EM\", field \"Combination\")";
  EXPECT_EQ(Report(processor),
            R"({"Loaded":true,"Error":"",)" + Methods("EM", reason) + R"(,"Damage":[]})");
}

// Each method, on a set lacking rows only it needs, names the step and what it could not
// bind; the other methods prepare.
TEST(PrepareReportTest, EachMethodNamesWhatItCouldNotBind) {
  struct Case {
    const char* method;
    void (*drop)(TableRows*);
    const char* reason;  // as JSON text
  };
  const Case cases[] = {
      {"APC", [](TableRows* r) { DropRowsStartingWith(&r->triggers, "Core4"); },
       R"(TraumaLogic could not bind logic \"Core4\", field \"ICD\")"},
      {"APC", [](TableRows* r) { DropRowsStartingWith(&r->lists, "DiagHier"); },
       R"(SpellLogic could not bind code list \"DiagHier\")"},
      {"APC", [](TableRows* r) { DropRowsStartingWith(&r->triggers, "Core7"); },
       R"(BurnLogic could not bind logic \"Core7\", field \"Default\", code \"0\")"},
      {"NAC", [](TableRows* r) { DropRowsStartingWith(&r->triggers, "Core6"); },
       R"(AltHrgLogic could not bind logic \"Core6\", field \"MAINSPEF\")"},
      {"ACC", [](TableRows* r) { DropRowsStartingWith(&r->triggers, "ACC1"); },
       R"(AccLogic could not bind logic \"ACC1\", field \"ACC_CCUF\")"},
      {"PCC", [](TableRows* r) { DropRowsStartingWith(&r->lists, "PCCHier"); },
       R"(CriticalCareLogic could not bind code list \"PCCHier\")"},
      {"NCC", [](TableRows* r) { DropRowsStartingWith(&r->triggers, "NCC1"); },
       R"(CriticalCareLogic could not bind logic \"NCC1\", field \"CCAC\")"},
      {"NRD", [](TableRows* r) { DropRowsStartingWith(&r->triggers, "Renal"); },
       R"(RenalProcessor could not bind logic \"Renal\", field \"RenalMod\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TableRows rows = SampleRows();
    c.drop(&rows);
    TableFolder folder(rows);
    Processor processor;
    EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
    EXPECT_EQ(Report(processor),
              R"({"Loaded":true,"Error":"",)" + Methods(c.method, c.reason) + R"(,"Damage":[]})");
  }
}

// A list every method reads: each names it, from the first step that needs it.
TEST(PrepareReportTest, AListEveryMethodNeedsIsNamedByEach) {
  TableRows rows = SampleRows();
  DropRowsStartingWith(&rows.lists, "Site");
  TableFolder folder(rows);
  Processor processor;
  EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
  const std::string site = R"(AttributeLists could not bind code list \"Site\")";
  std::string expected = R"({"Loaded":true,"Error":"","Methods":[)";
  const char* const names[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};
  for (const char* name : names) {
    if (name != names[0]) expected += ",";
    // NAC binds code deletion before the attribute lists; EM its pairs table, which needs none.
    const std::string reason = std::string(name) == "NAC"
                                   ? R"(CodeDeleteLogic could not bind code list \"Site\")"
                                   : site;
    expected += std::string(R"({"Group":")") + name + R"(","Prepared":false,"Reason":")" +
                reason + R"("})";
  }
  EXPECT_EQ(Report(processor), expected + R"(],"Damage":[]})");
}

// Damage is reported beside a load that succeeded; the preparation itself goes as without it.
TEST(PrepareReportTest, DamageIsListedWithoutChangingThePreparation) {
  TableRows rows = SampleRows();
  rows.codes.push_back("");
  rows.codes.push_back("HRG6,,UZ02Z,after the blank line");
  TableFolder folder(rows);
  Processor processor;
  EXPECT_TRUE(processor.Prepare(folder.path().c_str()));
  EXPECT_EQ(Report(processor),
            R"({"Loaded":true,"Error":"",)" + Methods() +
                R"(,"Damage":["Code.csv.enc, row )" + std::to_string(rows.codes.size() - 1) +
                R"x(: reading stopped here but the text goes on (a blank line)"]})x");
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
