// A trace looks for changes only in the records whose items or lists were handed out for change
// since the step then open began. That must never lose or move a change: every recorded request
// of every method, and a long spell whose steps cross from episode to episode, is traced both
// ways (hot records only, and every record at every boundary) and the traces are equal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/processor.h"
#include "plugin/recorded_cases.h"
#include "support/test_paths.h"

namespace tessel {
namespace {

// The answer and trace of `request`, with room for both.
std::string AnswerAndTrace(Processor& processor, const std::string& request) {
  std::vector<char> answer(1 << 20);
  std::vector<char> trace(1 << 24);
  const int32_t count = processor.ProcessTraced(request.c_str(), answer.data(), answer.size(),
                                                trace.data(), trace.size());
  EXPECT_GT(count, 0);
  EXPECT_LE(processor.TraceLength(), static_cast<int32_t>(trace.size()));
  return std::string(answer.data()) + "\n" + std::string(trace.data());
}

// How many requests traced the two ways differ, failing with the first few.
int CountDiffering(Processor& processor, const std::vector<std::string>& requests) {
  int differing = 0;
  for (const std::string& request : requests) {
    processor.set_trace_compares_every_record(true);
    const std::string every = AnswerAndTrace(processor, request);
    processor.set_trace_compares_every_record(false);
    const std::string hot = AnswerAndTrace(processor, request);
    if (hot != every && ++differing <= 3) {
      ADD_FAILURE() << "request: " << request << "\nevery record: " << every
                    << "\nhot records:  " << hot;
    }
  }
  return differing;
}

std::vector<std::string> RecordedRequests(const char* file) {
  std::vector<std::string> requests;
  for (testing::Case& c :
       testing::ReadRecording(testing::SourceDir() + "/tests/plugin/answers/" + file)) {
    requests.push_back(std::move(c.request));
  }
  return requests;
}

TEST(TraceHotRecordsTest, EveryRecordedRequestTracesAsIfEveryRecordWereCompared) {
  const struct {
    const char* file;
    std::string folder;
  } sets[] = {{"sample.tsv.gz", testing::SampleDataDir()},
              {"realsize.tsv.gz", testing::RealSizeDataDir()}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.file);
    Processor processor;
    ASSERT_TRUE(processor.Prepare(set.folder.c_str()));
    const std::vector<std::string> requests = RecordedRequests(set.file);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(CountDiffering(processor, requests), 0) << "of " << requests.size();
  }
}

TEST(TraceHotRecordsTest, ALongSpellTracesAsIfEveryRecordWereCompared) {
  // Episodes that differ in what they hold, so that spell-level steps and the grouping of
  // each episode change different records at different depths.
  const std::string episodes[] = {
      R"({"Id":"1","PROCODET":"R81X","Age":"11","SEX":"1","CLASSPAT":"1","ADMISORC":"39",)"
      R"("ADMIMETH":"2D","DISDEST":"19","DISMETH":"1","EpiDur":"0","MAINSPEF":"812",)"
      R"("NEOCARE":"8","TRETSPEF":"812","Diagnosis":["Z515","I10X"],"Procedure":[],)"
      R"("CRITICALCAREDAYS":"0","REHABILITATIONDAYS":"0","SPCDAYS":"0"})",
      R"({"Id":"2","PROCODET":"R81X","Age":"67","SEX":"2","CLASSPAT":"1","ADMISORC":"19",)"
      R"("ADMIMETH":"11","DISDEST":"79","DISMETH":"2","EpiDur":"12","MAINSPEF":"302",)"
      R"("NEOCARE":"8","TRETSPEF":"302","Diagnosis":["J449","E119","I10X"],)"
      R"("Procedure":["W371","Z942"],"CRITICALCAREDAYS":"2","REHABILITATIONDAYS":"0",)"
      R"("SPCDAYS":"0"})",
      R"({"Id":"3","Age":"","SEX":"9","ADMIMETH":"2D","EpiDur":"x","Diagnosis":["Z515"]})",
  };
  std::string request = R"({"Group":"APC","Spell":{"Id":"LONG","Episodes":[)";
  for (int i = 0; i < 60; ++i) {
    if (i) request += ",";
    request += episodes[i % 3];
  }
  request += "]}}";
  Processor processor;
  ASSERT_TRUE(processor.Prepare(testing::SampleDataDir().c_str()));
  EXPECT_EQ(CountDiffering(processor, {request}), 0);
}

}  // namespace
}  // namespace tessel
