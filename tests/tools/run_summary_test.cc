// What a run summary counts stays its own: a copy made part-way through a run counts on from
// the same totals without touching those of the summary it was copied from, however the
// counts of the HRGs, errors and methods it has seen are found again.
#include "run_summary.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "summary_report.h"

namespace tessel::tools {
namespace {

constexpr const char* kRequest = R"({"Group":"NAC","Spell":{}})";
constexpr const char* kAnswer =
    R"({"Success":false,"Id":"1","Episodes":[{"Id":"1","Success":false,"Errors":[)"
    R"({"Field":"Age","Message":"is blank","Value":"","Index":""}],"HRG":"UZ01Z"}]})";

TEST(RunSummaryTest, ACopyCountsOnItsOwn) {
  RunSummary first;
  first.Add(kRequest, kAnswer);
  RunSummary copy = first;
  copy.Add(kRequest, kAnswer);
  RunSummary moved = std::move(copy);
  moved.Add(kRequest, kAnswer);
  first.Add(kRequest, kAnswer);

  RunSummary twice;
  for (int i = 0; i < 2; ++i) twice.Add(kRequest, kAnswer);
  RunSummary three_times;
  for (int i = 0; i < 3; ++i) three_times.Add(kRequest, kAnswer);
  EXPECT_EQ(SummaryJson(first, 0, 1), SummaryJson(twice, 0, 1));
  EXPECT_EQ(SummaryJson(moved, 0, 1), SummaryJson(three_times, 0, 1));
  EXPECT_EQ(first.hrgs().at("UZ01Z"), 2u);
  EXPECT_EQ(moved.hrgs().at("UZ01Z"), 3u);
  EXPECT_EQ(moved.methods().at("NAC").failed, 3u);
}

}  // namespace
}  // namespace tessel::tools
