// The end-of-run reports of `tessel group` from its RunSummary: a few lines for people on
// stderr, and one JSON object for programs (--summary FILE). Both list the most frequent HRGs
// and errors with equal counts in name order, so that neither depends on how many jobs shared
// the work.
#ifndef TESSEL_TOOLS_SUMMARY_REPORT_H_
#define TESSEL_TOOLS_SUMMARY_REPORT_H_

#include <string>

#include "run_summary.h"

namespace tessel::tools {

// For people: a few lines, each ended by a line feed.
std::string SummaryText(const RunSummary& summary, double seconds, int jobs);

// For programs: one JSON object, keys in a fixed order, and a line feed.
std::string SummaryJson(const RunSummary& summary, double seconds, int jobs);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SUMMARY_REPORT_H_
