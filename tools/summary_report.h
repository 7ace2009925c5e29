// The end-of-run reports of `tessel group` from its RunSummary: a few lines for people on
// stderr, and one JSON object for programs (--summary FILE). Both list the most frequent HRGs
// and errors with equal counts in name order, so that neither depends on how many jobs shared
// the work.
#ifndef TESSEL_TOOLS_SUMMARY_REPORT_H_
#define TESSEL_TOOLS_SUMMARY_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "run_summary.h"

namespace tessel::tools {

// A range of whole numbers in the spread of spells: first to last, both included.
struct SpreadRange {
  static constexpr uint64_t kOpen = ~uint64_t{0};
  uint64_t first;
  uint64_t last;  // kOpen: no upper end
  std::string Label() const;  // "0", "4-7", "91+"
  uint64_t CountIn(const RunSummary::Spread& counts) const;
};
// The ranges the summary groups admitted spells in, by length in days and by episodes.
const std::vector<SpreadRange>& SpellDayRanges();
const std::vector<SpreadRange>& SpellEpisodeRanges();

// For people: a few lines, each ended by a line feed.
std::string SummaryText(const RunSummary& summary, double seconds, int jobs);

// For programs: one JSON object, keys in a fixed order, and a line feed.
std::string SummaryJson(const RunSummary& summary, double seconds, int jobs);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SUMMARY_REPORT_H_
