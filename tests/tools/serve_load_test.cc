// `tessel serve` under load: 32 clients at once, each with its own kept connection, send 200
// requests each (some one at a time, some as JSON Lines bodies). Every answer must be the
// plug-in's answer to its own request, and none may be lost or doubled. Bounded to a few
// seconds; how fast it goes is the benchmark's business (bench/serve_bench.cc), not this test's.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/serve_client.h"
#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

constexpr int kClients = 32;
constexpr int kRequestsEach = 200;
constexpr int kLinesPerBody = 25;

TEST(ServeLoadTest, EveryAnswerIsThePluginsForItsRequestNoneLostOrDoubled) {
  std::vector<WorkloadLine> workload = GenerateWorkload(kClients * kRequestsEach, 29);
  ToolResult grouped = RunTool({"group", "--data", SampleDataDir(), "--jobs", "1", "--quiet"},
                               WorkloadText(workload));
  ASSERT_EQ(grouped.exit_code, 0) << grouped.err;
  std::vector<std::string> expected = SplitLines(grouped.out);
  ASSERT_EQ(expected.size(), workload.size());

  ServeProcess service({"--data", SampleDataDir(), "--workers", "4"});
  std::vector<std::vector<std::string>> answers(kClients);
  std::atomic<int> turned_away{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&, client] {
      HttpConnection connection(service.port());
      const int first = client * kRequestsEach;
      // A quarter of the clients send JSON Lines, the rest one request a call.
      const bool lines = client % 4 == 3;
      for (int at = first; at < first + kRequestsEach;) {
        int count = lines ? kLinesPerBody : 1;
        std::string body;
        for (int i = at; i < at + count; ++i) body += workload[i].text + (lines ? "\n" : "");
        HttpReply reply = connection.Call("POST", "/v1/group", body,
                                          lines ? "application/x-ndjson" : "application/json");
        if (reply.status == 503) {
          ++turned_away;  // allowed, and asked again as a client would
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        if (reply.status != 200) {
          answers[client].push_back("status " + std::to_string(reply.status) + reply.error);
          return;
        }
        if (lines) {
          for (std::string& line : SplitLines(reply.body)) answers[client].push_back(line);
        } else {
          answers[client].push_back(reply.body);
        }
        at += count;
      }
    });
  }
  for (std::thread& client : clients) client.join();

  int wrong = 0;
  for (int client = 0; client < kClients; ++client) {
    ASSERT_EQ(answers[client].size(), static_cast<std::size_t>(kRequestsEach))
        << "client " << client << (answers[client].empty() ? "" : ": " + answers[client].back());
    for (int i = 0; i < kRequestsEach; ++i) {
      const std::string& want = expected[client * kRequestsEach + i];
      if (answers[client][i] != want && ++wrong <= 3) {
        ADD_FAILURE() << "client " << client << " request " << i << ": "
                      << answers[client][i] << "\nwanted: " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(turned_away.load(), 0) << "the queue is larger than the number of clients";
  EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
}  // namespace tessel::testing
