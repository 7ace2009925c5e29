// The form a worker's counts travel in: what is decoded reports exactly what was counted, and
// anything that is not wholly one encoded summary is refused without touching the summary it
// was to fill, so that a damaged share can never be merged into a run's totals.
#include "summary_codec.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run_summary.h"
#include "summary_report.h"

namespace tessel::tools {
namespace {

// Requests and answers of every shape the tally tells apart.
const std::vector<std::pair<std::string, std::string>> kAnswered = {
    {R"({"Group":"APC","Spell":{}})",
     R"({"Success":true,"HRG":"FD01A","Episodes":[{"HRG":"WF01A"}],)"
     R"("Errors":[{"Field":"EPISODE","Message":"Global exception"}]})"},
    {R"({"Group":"NAC","Spell":{}})",
     R"({"Success":false,"Episodes":[{"HRG":"WF01A","Errors":[)"
     R"({"Field":"Procedure","Message":"Invalid, \"quoted\""},{"Field":"","Message":""}]}]})"},
    {R"({"Group":"NAC","Spell":{}})", R"({"Success":true,"Episodes":[{"HRG":"WF01B"}]})"},
    {R"({"Spell":{}})", R"({"Success":false,"Episodes":[]})"},
    {R"({"Group":"RENAL"})", R"({"Success":false})"},
    {"not json", "{}"},
};

RunSummary CountOf(std::size_t from, std::size_t to) {
  RunSummary summary;
  for (std::size_t i = from; i < to; ++i) summary.Add(kAnswered[i].first, kAnswered[i].second);
  return summary;
}

TEST(SummaryCodecTest, WhatIsDecodedReportsWhatWasCounted) {
  const std::vector<RunSummary> summaries = {RunSummary(), CountOf(0, 1),
                                             CountOf(0, kAnswered.size())};
  for (const RunSummary& counted : summaries) {
    RunSummary decoded;
    std::string error;
    ASSERT_TRUE(DecodeSummary(EncodeSummary(counted), &decoded, &error)) << error;
    EXPECT_EQ(SummaryJson(decoded, 1.5, 3), SummaryJson(counted, 1.5, 3));
    EXPECT_EQ(SummaryText(decoded, 1.5, 3), SummaryText(counted, 1.5, 3));
  }
  // Shares decoded and merged give the totals of one count over everything.
  RunSummary merged;
  for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 2}, {2, 3}, {3, 6}}) {
    RunSummary share;
    std::string error;
    ASSERT_TRUE(DecodeSummary(EncodeSummary(CountOf(from, to)), &share, &error)) << error;
    merged.Merge(share);
  }
  EXPECT_EQ(SummaryJson(merged, 0, 2), SummaryJson(CountOf(0, kAnswered.size()), 0, 2));
}

TEST(SummaryCodecTest, DamagedFormsAreRefusedAndChangeNothing) {
  const std::string whole = EncodeSummary(CountOf(0, kAnswered.size()));
  std::string huge_count = whole;
  // The number of methods follows the totals and the not-a-request count.
  const uint64_t absurd = uint64_t{1} << 60;
  std::memcpy(huge_count.data() + 4 * sizeof(uint64_t), &absurd, sizeof(absurd));
  std::string long_text = whole;
  // The first method's name length follows the number of methods.
  const uint32_t too_long = 0xffffffffu;
  std::memcpy(long_text.data() + 5 * sizeof(uint64_t), &too_long, sizeof(too_long));

  std::vector<std::pair<std::string, std::string>> damaged = {
      {"one byte after", whole + "x"},
      {"a count of entries beyond the data", huge_count},
      {"a text longer than the data", long_text},
  };
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    damaged.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});
  }
  const RunSummary before = CountOf(2, 3);
  for (const auto& [name, data] : damaged) {
    RunSummary target = before;
    std::string error;
    EXPECT_FALSE(DecodeSummary(data, &target, &error)) << name;
    EXPECT_NE(error, "") << name;
    EXPECT_EQ(SummaryJson(target, 0, 1), SummaryJson(before, 0, 1)) << name;
  }
}

}  // namespace
}  // namespace tessel::tools
