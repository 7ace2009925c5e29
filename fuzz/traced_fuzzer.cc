// Fuzzes CS_ProcessTraced with arbitrary request text after a preparation with the sample
// tables. Input: two bytes of trace capacity (little-endian, 0 to 65535), then the request text
// (cut at its first NUL). The traced answer must be CS_Process's, byte for byte and count for
// count; the whole trace must be one JSON object whose length CS_TraceLength gives; and the
// trace written into exactly the fuzzed capacity, followed by a guard region, must be the
// whole trace cut as CS_GetSchema's convention says, with nothing written past the capacity.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "fuzz_inputs.h"
#include "tessel/tessel.h"

namespace {

using tessel::fuzz::Fail;

constexpr std::size_t kGuardBytes = 64;
constexpr char kFill = '\x5A';

bool Untouched(const std::vector<char>& bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] != kFill) return false;
  }
  return true;
}

// The traced answer and the whole trace, with room for both.
std::string TracedAnswer(const char* request, int32_t* count, std::string* trace) {
  std::vector<char> answer(1 << 16);
  std::vector<char> trace_buffer(1 << 16);
  for (;;) {
    *count = CS_ProcessTraced(0, request, answer.data(), answer.size(), trace_buffer.data(),
                              trace_buffer.size());
    const int32_t trace_needed = CS_TraceLength();
    if (trace_needed <= 0) Fail("the trace length is not positive");
    const bool answer_fits = *count > 0 && static_cast<std::size_t>(*count) < answer.size();
    const bool trace_fits = static_cast<std::size_t>(trace_needed) <= trace_buffer.size();
    if (answer_fits && trace_fits) {
      trace->assign(trace_buffer.data(), static_cast<std::size_t>(trace_needed) - 1);
      return std::string(answer.data());
    }
    if (*count <= 0) Fail("a large answer buffer got no answer");
    if (!answer_fits) answer.resize(static_cast<std::size_t>(*count) + 2);
    if (!trace_fits) trace_buffer.resize(static_cast<std::size_t>(trace_needed));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessel::fuzz::PrepareSampleTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::fuzz::CapacityInput input;
  if (!tessel::fuzz::SplitCapacityInput(data, size, &input)) return 0;
  const std::size_t capacity = input.capacity;
  const char* request = input.text.get();

  int32_t plain_count = 0;
  const std::string plain = tessel::fuzz::FullAnswer(request, &plain_count);
  int32_t traced_count = 0;
  std::string trace;
  const std::string traced = TracedAnswer(request, &traced_count, &trace);
  if (traced != plain || traced_count != plain_count) {
    Fail("the traced answer differs from CS_Process's", traced + "\n" + plain);
  }
  rapidjson::Document document;
  document.Parse(trace.c_str(), trace.size());
  if (document.HasParseError() || !document.IsObject() || trace.find('\0') != std::string::npos) {
    Fail("the trace is not one JSON object", trace);
  }

  std::vector<char> buffer(capacity + kGuardBytes, kFill);
  std::vector<char> answer(1 << 16);
  CS_ProcessTraced(0, request, answer.data(), answer.size(), buffer.data(), capacity);
  if (!Untouched(buffer, capacity)) Fail("bytes were written past the trace capacity");
  if (CS_TraceLength() != static_cast<int32_t>(trace.size() + 1)) {
    Fail("the trace length depends on the trace capacity", trace);
  }
  if (capacity == 0) return 0;
  const std::size_t kept = capacity - 1 < trace.size() ? capacity - 1 : trace.size();
  if (std::memcmp(buffer.data(), trace.data(), kept) != 0 || buffer[kept] != '\0') {
    Fail("a trace cut to the capacity does not follow the buffer contract", trace);
  }
  return 0;
}
