// Fuzzes CS_Process with arbitrary request text after a preparation with the sample tables.
// Input: two bytes of output capacity (little-endian, 0 to 65535), then the request text (cut
// at its first NUL, as a C string is). Each request is answered twice: into a buffer large
// enough for the whole answer, and into one of exactly the fuzzed capacity followed by a
// guard region. The second answer must be the first cut to the capacity as the buffer
// contract says, with nothing written past the capacity; every whole answer must be one JSON
// object. Then one example request is answered again and must get its answer from before:
// nothing of a request may stay behind for the next one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "fuzz_inputs.h"
#include "tessel/tessel.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define TESSEL_FUZZ_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TESSEL_FUZZ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef TESSEL_FUZZ_POISON
#define TESSEL_FUZZ_POISON(p, n) ((void)(p), (void)(n))
#define TESSEL_FUZZ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

using tessel::fuzz::Fail;

constexpr std::size_t kGuardBytes = 64;
constexpr unsigned char kFill = 0xA5;
constexpr std::size_t kMinimumCapacity = 256;

bool Untouched(const std::vector<unsigned char>& bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] != kFill) return false;
  }
  return true;
}

void CheckIsOneObject(const std::string& answer) {
  rapidjson::Document document;
  document.Parse(answer.c_str(), answer.size());
  if (document.HasParseError() || !document.IsObject()) Fail("the answer is not a JSON object", answer);
}

struct Example {
  std::string request;
  std::string answer;
};
std::vector<Example>* examples = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessel::fuzz::PrepareSampleTables();
  examples = new std::vector<Example>;
  for (std::string& request : tessel::fuzz::ExampleRequests()) {
    std::string answer = tessel::fuzz::FullAnswer(request.c_str());
    examples->push_back({std::move(request), std::move(answer)});
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::fuzz::CapacityInput input;
  if (!tessel::fuzz::SplitCapacityInput(data, size, &input)) return 0;
  const std::size_t capacity = input.capacity;
  const char* request = input.text.get();

  int32_t full_count = 0;
  const std::string full = tessel::fuzz::FullAnswer(request, &full_count);
  if (full_count != static_cast<int32_t>(full.size() + 1) || full.find('\0') != std::string::npos) {
    Fail("the count does not match the answer", full);
  }
  CheckIsOneObject(full);
  // Only text that is not a JSON object is answered "{}"; every object is answered in full.
  rapidjson::Document parsed;
  parsed.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(
      request);
  const bool is_object = !parsed.HasParseError() && parsed.IsObject();
  if (is_object != (full != "{}")) Fail("an object was not answered, or a non-object was", full);

  // The caller's buffer: `capacity` bytes, then a guard that nothing may touch.
  std::vector<unsigned char> buffer(capacity + kGuardBytes, kFill);
  char* out = reinterpret_cast<char*>(buffer.data());
  TESSEL_FUZZ_POISON(out + capacity, kGuardBytes);
  const int32_t count = CS_Process(0, request, out, capacity);
  TESSEL_FUZZ_UNPOISON(out + capacity, kGuardBytes);

  const Example& example = (*examples)[size % examples->size()];
  if (tessel::fuzz::FullAnswer(example.request.c_str()) != example.answer) {
    Fail("an example request is answered differently after this one", example.request);
  }

  if (capacity < kMinimumCapacity) {
    if (count != 0 || !Untouched(buffer, 0)) Fail("a short buffer was written to or counted");
    return 0;
  }
  if (!Untouched(buffer, capacity)) Fail("bytes were written past the capacity");
  const std::size_t n = full.size();
  if (n < capacity) {
    // The whole text and its NUL; the rest of the buffer is left alone.
    if (count != full_count || std::memcmp(out, full.data(), n) != 0 || out[n] != '\0' ||
        !Untouched(buffer, n + 1)) {
      Fail("an answer that fits was not written whole", full);
    }
  } else {
    // Cut: the first capacity - 1 bytes and a NUL in the last byte; the count is the length.
    if (count != static_cast<int32_t>(n) || std::memcmp(out, full.data(), capacity - 1) != 0 ||
        out[capacity - 1] != '\0') {
      Fail("a cut answer does not follow the buffer contract", full);
    }
  }
  return 0;
}
