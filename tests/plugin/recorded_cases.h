// The recordings of tests/plugin/answers/: each line a request, a tab and the answer the
// plug-in gave it when it was recorded (answers hold no tab), gzip-compressed.
#ifndef TESSEL_TESTS_PLUGIN_RECORDED_CASES_H_
#define TESSEL_TESTS_PLUGIN_RECORDED_CASES_H_

#include <zlib.h>

#include <string>
#include <vector>

namespace tessel::testing {

struct Case {
  std::string request;
  std::string answer;
};

// Empty when the file cannot be read.
inline std::vector<Case> ReadRecording(const std::string& path) {
  std::vector<Case> cases;
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return cases;
  std::string text;
  char block[1 << 16];
  int n = 0;
  while ((n = gzread(in, block, sizeof(block))) > 0) text.append(block, static_cast<size_t>(n));
  gzclose(in);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::size_t tab = text.find('\t', at);
    if (tab < end) cases.push_back({text.substr(at, tab - at), text.substr(tab + 1, end - tab - 1)});
    at = end + 1;
  }
  return cases;
}

}  // namespace tessel::testing

#endif  // TESSEL_TESTS_PLUGIN_RECORDED_CASES_H_
