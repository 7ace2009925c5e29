// The one way a front end groups a stream of requests: every request of a RequestSource through
// the prepared plug-in, one answer each handed to an AnswerSink in input order, counted into a
// RunSummary when asked, with progress. With one job it groups in this process; with more, in
// that many worker processes (WorkerPool). The answers are the same bytes either way.
#ifndef TESSEL_TOOLS_REQUEST_GROUPING_H_
#define TESSEL_TOOLS_REQUEST_GROUPING_H_

#include <string>
#include <vector>

#include "answer_shaper.h"
#include "answer_sink.h"
#include "plugin_library.h"
#include "progress_meter.h"
#include "request_source.h"
#include "run_summary.h"

namespace tessel::tools {

struct GroupingJobs {
  int jobs = 1;
  // Descriptors that worker processes must not keep open (the output file, a summary file).
  std::vector<int> close_in_workers;
  // What each answer becomes before the sink takes it; null for answer lines. Owned by the
  // caller; the workers take their copies when they start.
  AnswerShaper* shaper = nullptr;
};

// Groups every request of `source` into `sink`. `summary` may be null (nothing is counted);
// with a shaper, the shaper counts.
// False with `*error` set when the source cannot be read, the sink refuses answers, or a worker
// cannot be started or dies ("a grouping worker (process N) ... while grouping FILE line N;
// the output holds the answers to the first K lines"); answers handed over before stay.
// REQUIRES: `plugin` is open and prepared; with more than one job the process is
// single-threaded.
bool GroupRequests(const PluginLibrary& plugin, const GroupingJobs& jobs, RequestSource* source,
                   AnswerSink* sink, ProgressMeter* progress, RunSummary* summary,
                   std::string* error);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_REQUEST_GROUPING_H_
