// A front end that makes its own requests (not lines of a file) groups them through the same
// machinery as `tessel group`: every request answered once, in its order, the same bytes in
// one process and in workers, and a worker that dies named in the front end's own terms.
#include "request_grouping.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_library.h"
#include "progress_meter.h"
#include "run_summary.h"
#include "summary_report.h"
#include "worker_pool.h"
#include "tools/tool_runner.h"

namespace tessel::tools {
namespace {

// Requests held in memory, each "row N" of a table whose rows 1, 2, ... made them; a request
// here may stand for several rows, so the numbers skip as they would for spells of episodes.
class RowsSource : public RequestSource {
 public:
  explicit RowsSource(std::vector<std::string> requests) : requests_(std::move(requests)) {}

  Status Next(std::string_view* request, std::string*) override {
    if (next_ == requests_.size()) return Status::kEnd;
    *request = requests_[next_++];
    return Status::kRequest;
  }
  SourcePosition position() const override {
    return {0, static_cast<int64_t>(3 * next_ - 2)};  // each request is three rows
  }
  std::string Describe(SourcePosition position) const override {
    return "the extract, row " + std::to_string(position.number);
  }
  uint64_t bytes_consumed() const override { return 0; }

 private:
  std::vector<std::string> requests_;
  std::size_t next_ = 0;
};

class LinesSink : public AnswerSink {
 public:
  bool Accept(std::string_view lines, std::string*) override {
    text.append(lines);
    return true;
  }
  std::string text;
};

class RequestGroupingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(plugin_.Open(::tessel::testing::FakePluginPath(), &error)) << error;
    ASSERT_TRUE(plugin_.Prepare(::tessel::testing::FakeDataDir("rows").c_str()));
  }

  bool Group(int jobs, const std::vector<std::string>& requests, LinesSink* sink,
             RunSummary* summary, std::string* error) {
    RowsSource source(requests);
    ProgressMeter progress(false, -1);
    return GroupRequests(plugin_, GroupingJobs{jobs, {}}, &source, sink, &progress, summary,
                         error);
  }

  PluginLibrary plugin_;
};

TEST_F(RequestGroupingTest, EveryRequestAnsweredInItsOrderHoweverManyJobs) {
  std::vector<std::string> requests;
  for (int n = 1; n <= 2500; ++n) {
    requests.push_back(n % 7 == 0 ? "not a request" : "{\"Row\":" + std::to_string(n) + "}");
  }
  LinesSink one;
  RunSummary one_summary;
  std::string error;
  ASSERT_TRUE(Group(1, requests, &one, &one_summary, &error)) << error;
  std::vector<std::string> answers = ::tessel::testing::SplitLines(one.text);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if ((i + 1) % 7 == 0) {
      EXPECT_EQ(answers[i], "{}") << i + 1;
    } else {
      EXPECT_NE(answers[i].find("{\\\"Row\\\":" + std::to_string(i + 1) + "}"), std::string::npos)
          << i + 1;
    }
  }
  for (int jobs : {2, 5}) {
    LinesSink many;
    RunSummary summary;
    ASSERT_TRUE(Group(jobs, requests, &many, &summary, &error)) << error;
    EXPECT_TRUE(many.text == one.text) << jobs << " jobs";
    EXPECT_EQ(SummaryJson(summary, 0, 1), SummaryJson(one_summary, 0, 1)) << jobs << " jobs";
  }
}

TEST_F(RequestGroupingTest, AWorkerThatDiesIsNamedInTheSourcesTerms) {
  std::vector<std::string> requests(6000, "{\"Row\":1}");
  requests[12] = "{\"ABORT_HERE\":1}";
  LinesSink sink;
  std::string error;
  EXPECT_FALSE(Group(3, requests, &sink, nullptr, &error));
  // The thirteenth request began at row 37; nothing after the answers handed over is lost or
  // doubled.
  const std::size_t handed = ::tessel::testing::SplitLines(sink.text).size();
  EXPECT_LT(handed, 13u);
  EXPECT_NE(error.find(" while grouping the extract, row 37; the output holds the answers to "
                       "the first " + std::to_string(handed) + " lines"),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace tessel::tools

namespace tessel::tools {
namespace {

// A front end need not have set SIGPIPE aside: a worker that dies while the parent is still
// sending it a request too large for its slot must fail the run with its message, not end
// the front end's process with a signal.
TEST_F(RequestGroupingTest, AWorkerThatDiesWhileBeingSentDoesNotEndTheCaller) {
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> requests = {"{\"ABORT_HERE\":1}",
                                         "{\"Pad\":\"" + std::string(600000, 'p') + "\"}"};
    RowsSource source(requests);
    LinesSink sink;
    ProgressMeter progress(false, -1);
    WorkerPool pool(plugin_, 1, false);
    std::string error;
    ASSERT_TRUE(pool.Start({}, &error)) << error;
    EXPECT_FALSE(pool.Run(&source, &sink, &progress, nullptr, &error));
    EXPECT_NE(error.find("was killed by signal 6"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tessel::tools
