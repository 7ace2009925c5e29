// What the fuzz targets share: where the sample tables and example requests are, reading them,
// and a scratch folder for table files. The paths are compile definitions set by
// fuzz/CMakeLists.txt. Everything here aborts on a broken build (a missing sample folder), so
// that a fuzzer never runs against nothing.
#ifndef TESSEL_FUZZ_FUZZ_INPUTS_H_
#define TESSEL_FUZZ_FUZZ_INPUTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::fuzz {

// The enciphered sample tables, with the trailing separator preparation needs.
std::string SampleFolder();
// The six plain sample tables, in load order (kTableFiles' plain names).
std::vector<std::string> SamplePlainTables();

// Every non-empty line of examples/*.jsonl, files in name order.
std::vector<std::string> ExampleRequests();

std::string ReadFile(const std::string& path);
// Creates or truncates `path` with exactly `bytes`; aborts when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);

// A folder under the temporary directory, removed with its files at destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }  // ends with '/'

 private:
  std::string path_;
};

// Prepares the linked-in plug-in with the sample tables; aborts when not every method prepares.
void PrepareSampleTables();

// The whole answer of one CS_Process call, however long: asks with a buffer that grows until
// the count says the text fitted. `count` receives the final count.
std::string FullAnswer(const char* request, int32_t* count = nullptr);

// The framing of the targets that call the plug-in with a buffer of their own choosing: the
// first two bytes are the capacity (little-endian), the rest the request text, copied into a
// heap block of exactly its length and a NUL so that reading past the NUL runs into the
// sanitizer's red zone. False when the input is too short to hold a capacity.
struct CapacityInput {
  std::size_t capacity = 0;
  std::unique_ptr<char[]> text;
};
bool SplitCapacityInput(const uint8_t* data, std::size_t size, CapacityInput* input);

// Aborts with `what` on stderr: a fuzz target's way of reporting a wrong answer.
[[noreturn]] void Fail(const char* what, std::string_view detail = {});

}  // namespace tessel::fuzz

#endif  // TESSEL_FUZZ_FUZZ_INPUTS_H_
