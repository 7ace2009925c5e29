#include "request_grouping.h"

#include <cstdint>
#include <string_view>

#include "raw_buffer.h"
#include "request_answer.h"
#include "worker_pool.h"

namespace tessel::tools {

namespace {

bool GroupInProcess(const PluginLibrary& plugin, RequestSource* source, AnswerShaper* shaper,
                    AnswerSink* sink, ProgressMeter* progress, RunSummary* summary,
                    std::string* error) {
  RawBuffer buffer;
  std::string shaped;
  std::string copy;  // the request with the NUL the plug-in needs, when the source has none
  std::string_view text;
  uint64_t records = 0;
  for (;;) {
    RequestSource::Status status = source->Next(&text, error);
    if (status == RequestSource::Status::kEnd) return true;
    if (status == RequestSource::Status::kError) return false;
    std::string_view request = text;
    if (!source->nul_terminated()) {
      copy.assign(text);
      request = copy;
    }
    if (shaper) request = shaper->Request(source->context(), request);
    std::size_t length = AnswerRequest(plugin, request, &buffer);
    if (shaper) {
      shaped.clear();
      shaper->Shape(source->context(), request, std::string_view(buffer.data(), length), &shaped,
                    summary);
      if (!sink->Accept(shaped, error)) return false;
      progress->Update(++records, source->bytes_consumed());
      continue;
    }
    // The answer's NUL becomes its line feed, so the line is handed over without a copy.
    buffer.data()[length] = '\n';
    std::string_view answer(buffer.data(), length);
    if (!sink->AcceptLines(std::string_view(buffer.data(), length + 1), 1, error)) return false;
    if (summary) summary->Add(request, answer);
    progress->Update(++records, source->bytes_consumed());
  }
}

}  // namespace

bool GroupRequests(const PluginLibrary& plugin, const GroupingJobs& jobs, RequestSource* source,
                   AnswerSink* sink, ProgressMeter* progress, RunSummary* summary,
                   std::string* error) {
  if (jobs.jobs <= 1) {
    return GroupInProcess(plugin, source, jobs.shaper, sink, progress, summary, error);
  }
  WorkerPool pool(plugin, jobs.jobs, summary != nullptr, jobs.shaper);
  return pool.Start(jobs.close_in_workers, error) &&
         pool.Run(source, sink, progress, summary, error);
}

}  // namespace tessel::tools
