// The grouping workers behind `tessel serve`, seen from its clients: a worker that dies costs
// only the request it held (a 500 naming the crash) and is replaced; when every worker is busy
// and the queue is full a request is told 503 with Retry-After; SIGTERM lets what is in flight
// finish and the service exit 0. The stand-in plug-in misbehaves on cue (see fake_plugin.cc).
#include <signal.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/serve_client.h"
#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

const std::string kGood = "{\"Group\":\"X\",\"Spell\":{\"Id\":\"good\"}}";
const std::string kCrash = "{\"Group\":\"X\",\"Spell\":{\"Id\":\"ABORT_HERE\"}}";
const std::string kSlow = "{\"Group\":\"X\",\"Spell\":{\"Id\":\"SLEEP_HERE\"}}";

// The fake plug-in echoes each request in its answer.
bool Echoes(const HttpReply& reply, const std::string& id) {
  return reply.status == 200 && reply.body.find("\\\"Id\\\":\\\"" + id + "\\\"") != std::string::npos;
}

// Until the service has `count` workers again, none of them `gone` (a few seconds at most).
void WaitForReplacement(const ServeProcess& service, pid_t gone, std::size_t count) {
  for (int i = 0; i < 500; ++i) {
    std::vector<pid_t> pids = service.WorkerPids();
    if (pids.size() == count && std::find(pids.begin(), pids.end(), gone) == pids.end()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> FakeService(const std::string& name, std::vector<std::string> more) {
  std::vector<std::string> args = {"--data", FakeDataDir(name)};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ServeWorkersTest, AWorkerThatDiesFailsOnlyItsRequestAndIsReplaced) {
  ServeProcess service(FakeService("crash", {"--workers", "2"}), FakePluginPath());
  std::vector<pid_t> before = service.WorkerPids();
  ASSERT_EQ(before.size(), 2u);

  HttpReply crashed = CallOnce(service.port(), "POST", "/v1/group", kCrash, "application/json");
  EXPECT_EQ(crashed.status, 500);
  EXPECT_NE(crashed.body.find("was killed by signal 6 (Aborted) while grouping this request"),
            std::string::npos)
      << crashed.body;

  // In a JSON Lines body the lost line is answered in its place, the others as usual.
  HttpReply lines = CallOnce(service.port(), "POST", "/v1/group",
                             kGood + "\n" + kCrash + "\n" + kGood + "\n", "application/x-ndjson");
  ASSERT_EQ(lines.status, 200);
  std::vector<std::string> answers = SplitLines(lines.body);
  ASSERT_EQ(answers.size(), 3u) << lines.body;
  EXPECT_NE(answers[0].find("FK01A"), std::string::npos);
  EXPECT_EQ(answers[1].rfind("{\"Error\":\"the grouping worker (process ", 0), 0u) << answers[1];
  EXPECT_NE(answers[1].find("(line 2)"), std::string::npos) << answers[1];
  EXPECT_NE(answers[2].find("FK01A"), std::string::npos);

  // A worker killed from outside, while idle, is replaced too; the service keeps its size.
  pid_t victim = service.WorkerPids().front();
  kill(victim, SIGKILL);
  WaitForReplacement(service, victim, 2);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(Echoes(CallOnce(service.port(), "POST", "/v1/group", kGood, "application/json"),
                       "good"));
  }
  std::vector<pid_t> after = service.WorkerPids();
  EXPECT_EQ(after.size(), 2u);
  for (pid_t pid : after) EXPECT_NE(pid, victim);
  EXPECT_EQ(service.Stop(), 0);
}

TEST(ServeWorkersTest, BusyWorkersAndAFullQueueGive503WithRetryAfter) {
  ServeProcess service(FakeService("busy", {"--workers", "1", "--queue", "1"}), FakePluginPath());
  // One request with the worker, one in the queue: a third is turned away, not kept waiting.
  auto first = std::async(std::launch::async, [&] {
    return CallOnce(service.port(), "POST", "/v1/group", kSlow, "application/json");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second = std::async(std::launch::async, [&] {
    return CallOnce(service.port(), "POST", "/v1/group", kSlow, "application/json");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  HttpReply third = CallOnce(service.port(), "POST", "/v1/group", kGood, "application/json");
  EXPECT_EQ(third.status, 503);
  EXPECT_EQ(third.headers["retry-after"], "1");
  EXPECT_NE(third.body.find("busy"), std::string::npos);
  // The service still answers what needs no worker.
  EXPECT_EQ(CallOnce(service.port(), "GET", "/healthz").status, 200);
  EXPECT_TRUE(Echoes(first.get(), "SLEEP_HERE"));
  EXPECT_TRUE(Echoes(second.get(), "SLEEP_HERE"));
  EXPECT_TRUE(Echoes(CallOnce(service.port(), "POST", "/v1/group", kGood, "application/json"),
                     "good"));
  EXPECT_EQ(service.Stop(), 0);
}

TEST(ServeWorkersTest, SigtermFinishesWhatIsInFlightAndExitsZero) {
  ServeProcess service(FakeService("stop", {"--workers", "2"}), FakePluginPath());
  pid_t server_pid = service.pid();
  std::vector<pid_t> workers = service.WorkerPids();
  // Requests that take a while: single ones, and a JSON Lines body of several.
  std::vector<std::future<HttpReply>> single;
  for (int i = 0; i < 3; ++i) {
    single.push_back(std::async(std::launch::async, [&] {
      return CallOnce(service.port(), "POST", "/v1/group", kSlow, "application/json");
    }));
  }
  auto lines = std::async(std::launch::async, [&] {
    return CallOnce(service.port(), "POST", "/v1/group", kSlow + "\n" + kGood + "\n" + kSlow,
                    "application/x-ndjson");
  });
  // A kept connection between requests is simply closed.
  HttpConnection idle(service.port());
  ASSERT_EQ(idle.Call("GET", "/healthz").status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(server_pid, SIGTERM);

  for (auto& reply : single) EXPECT_TRUE(Echoes(reply.get(), "SLEEP_HERE"));
  HttpReply streamed = lines.get();
  ASSERT_EQ(streamed.status, 200) << streamed.error;
  std::vector<std::string> answers = SplitLines(streamed.body);
  ASSERT_EQ(answers.size(), 3u) << streamed.body;
  for (const std::string& answer : answers) EXPECT_NE(answer.find("FK01A"), std::string::npos);
  EXPECT_TRUE(idle.ClosedByService());
  EXPECT_EQ(service.Wait(), 0);
  EXPECT_NE(service.ReadRestOfErr().find("tessel serve: stopped"), std::string::npos);
  // The workers went with it, and nothing listens any more.
  for (pid_t pid : workers) EXPECT_NE(kill(pid, 0), 0) << pid;
  EXPECT_FALSE(CallOnce(service.port(), "GET", "/healthz").error.empty());
}

}  // namespace
}  // namespace tessel::testing
