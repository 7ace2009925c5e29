#include "traced_request.h"

#include <cstddef>
#include <vector>

namespace tessel::tools {

bool GroupTraced(const PluginLibrary& plugin, const std::string& request, std::string* answer,
                 std::string* trace, std::string* error) {
  if (!plugin.ProcessTraced || !plugin.TraceLength) {
    *error = "this build of the plug-in cannot trace its answers (it lacks CS_ProcessTraced)";
    return false;
  }
  std::vector<char> answer_buffer(64 * 1024);
  std::vector<char> trace_buffer(256 * 1024);
  for (;;) {
    const int32_t count =
        plugin.ProcessTraced(0, request.c_str(), answer_buffer.data(), answer_buffer.size(),
                             trace_buffer.data(), trace_buffer.size());
    if (count <= 0) {
      *error = "the plug-in gave no answer";
      return false;
    }
    const std::size_t answer_needed = static_cast<std::size_t>(count);
    const int32_t trace_count = plugin.TraceLength();
    const std::size_t trace_needed = trace_count > 0 ? static_cast<std::size_t>(trace_count) : 1;
    // A count below the capacity is the whole text and its NUL (see PluginLibrary).
    const bool answer_fits = answer_needed < answer_buffer.size();
    const bool trace_fits = trace_needed <= trace_buffer.size();
    if (answer_fits && trace_fits) {
      answer->assign(answer_buffer.data(), answer_needed - 1);
      trace->assign(trace_buffer.data(), trace_needed - 1);
      return true;
    }
    if (!answer_fits) answer_buffer.resize(answer_needed + 2);
    if (!trace_fits) trace_buffer.resize(trace_needed);
  }
}

}  // namespace tessel::tools
