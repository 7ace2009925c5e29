// What a front end makes of each answer before its sink sees it, done where the answer is made:
// in the command's own process with one job, in the worker that grouped it with more. A front
// end whose sink wants more than answer lines (rows of CSV tables, say) gives one, so that the
// work per answer is shared out with the grouping rather than left to the one process that
// writes; with none, the sink takes each answer followed by a line feed. The workers are forks
// taken after the shaper was made, so each holds its own copy: Shape may keep scratch state,
// but nothing it changes comes back to the parent.
#ifndef TESSEL_TOOLS_ANSWER_SHAPER_H_
#define TESSEL_TOOLS_ANSWER_SHAPER_H_

#include <string>
#include <string_view>

#include "run_summary.h"

namespace tessel::tools {

class AnswerShaper {
 public:
  virtual ~AnswerShaper() = default;

  // The request to hand the plug-in for what the source gave as `request` with `context`,
  // called just before it is grouped, where it is grouped: a front end whose source only
  // finds where each request's input lies makes the request here, from the context, so that
  // the work of making it is shared out too. The text returned is followed by a NUL and stays
  // valid until the next call; Shape is then given it as the request.
  virtual std::string_view Request(std::string_view context, std::string_view request) {
    (void)context;
    return request;
  }

  // Appends to `*out` what the sink takes for `answer`, the answer to `request`, which the
  // source gave with `context` (RequestSource::context), and counts it into `summary` when it
  // is not null. What one call appends reaches the sink in one Accept, whole, in input order
  // with what the calls for other requests append.
  virtual void Shape(std::string_view context, std::string_view request,
                     std::string_view answer, std::string* out, RunSummary* summary) = 0;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_ANSWER_SHAPER_H_
