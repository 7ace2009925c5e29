// The form in which a grouping worker sends its RunSummary to the parent: fixed-width native
// integers (a worker and its parent are one program on one machine) and texts as a 32-bit
// length and their bytes. Not a file format: nothing encoded is kept beyond the run.
#ifndef TESSEL_TOOLS_SUMMARY_CODEC_H_
#define TESSEL_TOOLS_SUMMARY_CODEC_H_

#include <string>
#include <string_view>

#include "run_summary.h"

namespace tessel::tools {

std::string EncodeSummary(const RunSummary& summary);

// The summary encoded in `data`, in `*summary`. False with `*error` set, and `*summary` left
// as it was, when `data` is not wholly one encoded summary (cut short, or with bytes after it).
bool DecodeSummary(std::string_view data, RunSummary* summary, std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SUMMARY_CODEC_H_
