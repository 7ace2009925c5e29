// The plug-in's answers, byte for byte, to a few hundred generated requests of every method, on
// the sample tables and on the real-size set grown from them: recorded by
// bench/record_answers.sh from a core known to be right, so that any change to how grouping
// is done inside shows at once if it changes what comes out. Each line of a recording is a
// request, a tab and its answer; answers hold no tab.
#include <dlfcn.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/recorded_cases.h"
#include "support/test_paths.h"

namespace {

using tessel::testing::Case;
using tessel::testing::ReadRecording;

struct Recording {
  const char* file;  // under tests/plugin/answers/
  std::string (*folder)();
};

void PrintTo(const Recording& recording, std::ostream* out) { *out << recording.file; }

// The method of a request, for the failure message.
std::string MethodOf(const std::string& request) {
  std::size_t at = request.find("\"Group\":\"");
  if (at == std::string::npos) return "?";
  at += 9;
  return request.substr(at, request.find('"', at) - at);
}

class RecordedAnswersTest : public ::testing::TestWithParam<Recording> {};

TEST_P(RecordedAnswersTest, EveryAnswerAsRecorded) {
  const Recording& recording = GetParam();
  std::vector<Case> cases =
      ReadRecording(tessel::testing::SourceDir() + "/tests/plugin/answers/" + recording.file);
  ASSERT_FALSE(cases.empty()) << recording.file;

  void* plugin = dlopen(tessel::testing::PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  auto prepare = reinterpret_cast<bool (*)(const char*)>(dlsym(plugin, "CS_Prepare"));
  auto process =
      reinterpret_cast<int32_t (*)(int32_t, const char*, char*, size_t)>(dlsym(plugin, "CS_Process"));
  ASSERT_TRUE(prepare && process);
  // Every method prepares, with no warning: the grown set is as valid as the sample.
  ASSERT_TRUE(prepare(recording.folder().c_str())) << recording.folder();

  std::vector<char> buffer(1 << 20);
  int differing = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    int32_t count = process(0, cases[i].request.c_str(), buffer.data(), buffer.size());
    ASSERT_GT(count, 0) << "line " << i + 1;
    std::string answer(buffer.data(), static_cast<size_t>(count) - 1);
    if (answer != cases[i].answer && ++differing <= 3) {
      ADD_FAILURE() << recording.file << " line " << i + 1 << " (" << MethodOf(cases[i].request)
                    << ")\nrequest:  " << cases[i].request << "\nrecorded: " << cases[i].answer
                    << "\nanswered: " << answer;
    }
  }
  EXPECT_EQ(differing, 0) << "of " << cases.size() << " answers in " << recording.file;
  dlclose(plugin);
}

INSTANTIATE_TEST_SUITE_P(
    TableSets, RecordedAnswersTest,
    ::testing::Values(Recording{"sample.tsv.gz", tessel::testing::SampleDataDir},
                      Recording{"realsize.tsv.gz", tessel::testing::RealSizeDataDir}),
    [](const ::testing::TestParamInfo<Recording>& param) {
      const std::string file = param.param.file;
      return file.substr(0, file.find('.'));
    });

}  // namespace
