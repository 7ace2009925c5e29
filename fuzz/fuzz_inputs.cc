#include "fuzz_inputs.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "tablefile/table_files.h"
#include "tessel/tessel.h"

namespace tessel::fuzz {

std::string SampleFolder() { return TESSEL_FUZZ_SAMPLE_DIR; }

std::vector<std::string> SamplePlainTables() {
  std::vector<std::string> tables;
  for (const TableFile& table : kTableFiles) {
    tables.push_back(ReadFile(std::string(TESSEL_FUZZ_SAMPLE_PLAIN_DIR) + table.PlainName()));
  }
  return tables;
}

std::vector<std::string> ExampleRequests() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TESSEL_FUZZ_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> requests;
  for (const auto& file : files) {
    std::istringstream in(ReadFile(file.string()));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) requests.push_back(line);
    }
  }
  if (requests.empty()) Fail("no example requests in", TESSEL_FUZZ_EXAMPLES_DIR);
  return requests;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read", path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write", path);
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessel-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) Fail("cannot create a scratch folder", pattern);
  path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void PrepareSampleTables() {
  if (!CS_Prepare(SampleFolder().c_str())) Fail("the sample tables do not prepare every method");
}

std::string FullAnswer(const char* request, int32_t* count) {
  std::vector<char> buffer(4096);
  for (;;) {
    const int32_t n = CS_Process(0, request, buffer.data(), buffer.size());
    if (n <= 0) Fail("CS_Process gave no answer with a large buffer");
    if (static_cast<std::size_t>(n) < buffer.size()) {
      if (count) *count = n;
      return std::string(buffer.data(), static_cast<std::size_t>(n) - 1);
    }
    buffer.resize(static_cast<std::size_t>(n) + 1);
  }
}

bool SplitCapacityInput(const uint8_t* data, std::size_t size, CapacityInput* input) {
  if (size < 2) return false;
  input->capacity = data[0] | (std::size_t{data[1]} << 8);
  const std::size_t length = size - 2;
  input->text.reset(new char[length + 1]);
  std::memcpy(input->text.get(), data + 2, length);
  input->text[length] = '\0';
  return true;
}

void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "\n*** %s", what);
  if (!detail.empty()) {
    std::fprintf(stderr, ": %.*s", static_cast<int>(std::min<std::size_t>(detail.size(), 2000)),
                 detail.data());
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace tessel::fuzz
