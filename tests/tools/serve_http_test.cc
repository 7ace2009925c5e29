// `tessel serve` over real HTTP on the loopback address, with the sample tables: every route's
// answer, grouping answers byte for byte as `tessel group` gives them (one request, and JSON
// Lines streamed), and the clear answer of every limit: malformed HTTP, bodies and headers too
// large, clients too slow or idle too long, too many connections, unusable arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/serve_client.h"
#include "tools/tool_runner.h"

namespace tessel::testing {
namespace {

std::vector<std::string> ExampleLines() {
  std::vector<std::string> lines;
  for (const char* name : {"apc", "acc", "pcc", "ncc", "nac", "em", "renal"}) {
    for (std::string& line :
         SplitLines(ReadFileText(SourceDir() + "/examples/" + name + ".jsonl"))) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// What `tessel group` answers, one line per input line.
std::vector<std::string> GroupedByCommand(const std::string& text) {
  ToolResult run = RunTool({"group", "--data", SampleDataDir(), "--jobs", "1", "--quiet"}, text);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return SplitLines(run.out);
}

class ServeHttpTest : public SampleServiceTest {};

TEST_F(ServeHttpTest, EachRouteAnswersAndNothingElseIsServed) {
  struct RouteCase {
    std::string method, target;
    int status;
    std::string type;       // the Content-Type, up to any parameter
    std::string contains;   // in the body
  };
  const std::vector<RouteCase> cases = {
      {"GET", "/healthz", 200, "text/plain", "ok"},
      {"GET", "/v1/info", 200, "application/json", "\"Explain\":true"},
      {"GET", "/", 200, "text/html", "<title>Tessel workbench</title>"},
      {"GET", "/?method=APC", 200, "text/html", "<title>Tessel workbench</title>"},
      {"POST", "/v1/explain", 200, "application/json", "{\"answer\":{},\"trace\":{"},
      {"GET", "/v1/group", 405, "application/json", "POST"},
      {"POST", "/v1/schema", 405, "application/json", "GET"},
      {"GET", "/index.html", 404, "application/json", "nothing is served at /index.html"},
      {"GET", "/../../etc/passwd", 404, "application/json", "nothing is served"},
      {"GET", "/%2e%2e/etc/passwd", 404, "application/json", "nothing is served"},
      {"GET", "//etc/passwd", 404, "application/json", "nothing is served"},
      {"GET", "/v1/schema/../../tools/workbench.html", 404, "application/json", "nothing"},
  };
  for (const RouteCase& c : cases) {
    HttpReply reply = CallOnce(service_->port(), c.method, c.target, "", "");
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target << " " << reply.error;
    EXPECT_EQ(reply.headers["content-type"].substr(0, c.type.size()), c.type) << c.target;
    EXPECT_NE(reply.body.find(c.contains), std::string::npos) << c.target << ": " << reply.body;
  }
  EXPECT_EQ(CallOnce(service_->port(), "GET", "/v1/group").headers["allow"], "POST");
  // The page is its own: nothing it holds is fetched from elsewhere.
  HttpReply page = CallOnce(service_->port(), "GET", "/");
  EXPECT_NE(page.headers["content-security-policy"].find("default-src 'none'"), std::string::npos);
  for (const char* outside : {"src=\"http", "href=\"http", "@import", "<link", "src=\"//"}) {
    EXPECT_EQ(page.body.find(outside), std::string::npos) << outside;
  }
}

TEST_F(ServeHttpTest, SchemaIsThePluginsOwn) {
  ToolResult schema = RunTool({"schema", "--data", SampleDataDir()});
  ASSERT_EQ(schema.exit_code, 0) << schema.err;
  HttpReply reply = CallOnce(service_->port(), "GET", "/v1/schema");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body + "\n", schema.out);
}

TEST_F(ServeHttpTest, OneRequestGetsThePluginsAnswerByteForByte) {
  std::vector<std::string> requests = ExampleLines();
  std::vector<std::string> expected = GroupedByCommand(JoinLines(requests, 0, requests.size()));
  ASSERT_EQ(expected.size(), requests.size());
  HttpConnection connection(service_->port());  // one kept connection for all of them
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const char* type = i % 2 ? "application/json" : "Application/JSON; charset=utf-8";
    HttpReply reply = connection.Call("POST", "/v1/group", requests[i], type);
    EXPECT_EQ(reply.status, 200) << requests[i] << reply.error;
    EXPECT_EQ(reply.body, expected[i]) << requests[i];
    EXPECT_EQ(reply.headers["content-type"], "application/json");
  }
  // No content type at all is one JSON request too; a body that is no request gets the
  // plug-in's own answer to it.
  EXPECT_EQ(CallOnce(service_->port(), "POST", "/v1/group", requests[0]).body, expected[0]);
  EXPECT_EQ(CallOnce(service_->port(), "POST", "/v1/group", "not json", "application/json").body,
            "{}");
  HttpReply refused = CallOnce(service_->port(), "POST", "/v1/group", requests[0], "text/csv");
  EXPECT_EQ(refused.status, 415);
  EXPECT_NE(refused.body.find("application/x-ndjson"), std::string::npos);
}

// An explained request: the plug-in's answer, byte for byte as /v1/group gives it, beside its
// trace, which names the step and the row that decided.
TEST_F(ServeHttpTest, ExplainGivesTheAnswerAndItsTrace) {
  const std::string request = ExampleLines()[1];  // HIP1, grouped by its procedure
  const std::string answer = CallOnce(service_->port(), "POST", "/v1/group", request).body;
  HttpReply reply = CallOnce(service_->port(), "POST", "/v1/explain", request, "application/json");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::string head = "{\"answer\":" + answer + ",\"trace\":{";
  EXPECT_EQ(reply.body.substr(0, head.size()), head);
  EXPECT_NE(reply.body.find("\"Step\":\"Core1ProcedureLogic\""), std::string::npos);
  EXPECT_NE(reply.body.find("\"File\":\"TriggerAndRulesToHrg.csv.enc\""), std::string::npos);
  EXPECT_EQ(reply.body.back(), '}');
  EXPECT_EQ(CallOnce(service_->port(), "POST", "/v1/explain", request, "application/x-ndjson")
                .status,
            415);
}

// A plug-in built before traces existed: the service says it cannot explain, as it did before.
TEST(ServeExplainTest, APluginWithoutTracesCannotExplain) {
  ServeProcess service({"--data", FakeDataDir("untraced"), "--workers", "1"}, FakePluginPath());
  struct RouteCase {
    std::string method, target;
    int status;
    std::string type;
    std::string contains;
  };
  const std::vector<RouteCase> cases = {
      {"GET", "/v1/info", 200, "application/json", "\"Explain\":false"},
      {"POST", "/v1/explain", 501, "application/json", "decision trace"},
  };
  for (const RouteCase& c : cases) {
    HttpReply reply = CallOnce(service.port(), c.method, c.target, "", "");
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target << " " << reply.error;
    EXPECT_EQ(reply.headers["content-type"].substr(0, c.type.size()), c.type) << c.target;
    EXPECT_NE(reply.body.find(c.contains), std::string::npos) << c.target << ": " << reply.body;
  }
  EXPECT_EQ(service.Stop(), 0);
}

TEST_F(ServeHttpTest, JsonLinesAreAnsweredOneLineEachInOrder) {
  std::vector<WorkloadLine> workload = GenerateWorkload(600, 17);
  std::string text = WorkloadText(workload);
  std::string expected = JoinLines(GroupedByCommand(text), 0, workload.size());
  struct LinesCase {
    const char* name;
    std::string body;
    std::string answers;
  };
  std::vector<std::string> examples = ExampleLines();
  std::string last = examples.back();
  const std::vector<LinesCase> cases = {
      {"a mixed workload", text, expected},
      {"a last line without its line feed", last, GroupedByCommand(last + "\n")[0] + "\n"},
      {"blank lines and a carriage return", "\n\r\n" + last + "\r\n",
       "{}\n{}\n" + GroupedByCommand(last + "\n")[0] + "\n"},
      {"an empty body", "", ""},
  };
  for (const char* type : {"application/x-ndjson", "application/jsonl"}) {
    for (const LinesCase& c : cases) {
      HttpReply reply = CallOnce(service_->port(), "POST", "/v1/group", c.body, type);
      EXPECT_EQ(reply.status, 200) << c.name << reply.error;
      EXPECT_TRUE(reply.chunked) << c.name;
      EXPECT_EQ(reply.headers["content-type"], "application/x-ndjson") << c.name;
      EXPECT_EQ(reply.body, c.answers) << c.name << " as " << type;
    }
  }
}

// JSON text holds no NUL: a body or a line that holds one is no request, as for `tessel
// group`, rather than grouped as whatever stands before it.
TEST_F(ServeHttpTest, ATextHoldingANulIsNoRequest) {
  const std::string request = ExampleLines().front();
  const std::string nul(1, '\0');
  for (const std::string& body : {request + nul + "garbage", request + nul, nul}) {
    EXPECT_EQ(CallOnce(service_->port(), "POST", "/v1/group", body, "application/json").body,
              "{}");
  }
  HttpReply lines = CallOnce(service_->port(), "POST", "/v1/group",
                             request + "\n" + request + nul + "\n" + request + "\n",
                             "application/x-ndjson");
  const std::string answer = GroupedByCommand(request + "\n")[0];
  EXPECT_EQ(lines.body, answer + "\n{}\n" + answer + "\n");
}

TEST_F(ServeHttpTest, JsonLinesToAnHttp10ClientEndWithTheConnection) {
  std::vector<std::string> examples = ExampleLines();
  std::string body = JoinLines(examples, 0, 5);
  std::string answer = RawExchange(
      service_->port(), "POST /v1/group HTTP/1.0\r\nContent-Type: application/x-ndjson\r\n"
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  std::size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << answer;
  std::string head = answer.substr(0, head_end);
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  EXPECT_EQ(head.find("chunked"), std::string::npos) << head;
  EXPECT_EQ(answer.substr(head_end + 4), JoinLines(GroupedByCommand(body), 0, 5));
}

TEST_F(ServeHttpTest, MalformedHttpGets400) {
  const std::vector<std::string> requests = {
      "HELLO THERE\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n",
      "POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
      "POST /v1/group HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
      "GET / HTTP/1.1\r\nBad Header Line\r\n\r\n",
      std::string("GET /\0 HTTP/1.1\r\nHost: x\r\n\r\n", 29),
  };
  for (const std::string& request : requests) {
    std::string answer = RawExchange(service_->port(), request);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << request << "\n" << answer;
    EXPECT_NE(answer.find("malformed HTTP request"), std::string::npos) << answer;
  }
  // The service is none the worse.
  EXPECT_EQ(CallOnce(service_->port(), "GET", "/healthz").status, 200);
}

TEST(ServeLimitsTest, OversizedBodiesAndHeadersGetTheirOwnAnswers) {
  ServeProcess service({"--data", SampleDataDir(), "--workers", "1", "--max-body", "1000",
                        "--max-header", "2048"});
  std::string big(1001, ' ');
  HttpReply body = CallOnce(service.port(), "POST", "/v1/group", big, "application/json");
  EXPECT_EQ(body.status, 413);
  EXPECT_NE(body.body.find("exceeds 1000 bytes"), std::string::npos) << body.body;
  // A body of unknown length is stopped where it passes the limit.
  std::string chunked = RawExchange(
      service.port(),
      "POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n400\r\n" + std::string(1024, ' ') + "\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.rfind("HTTP/1.1 413 ", 0), 0u) << chunked;
  // Pasted CSV rows are held to the same limit.
  HttpReply rows = CallOnce(service.port(), "POST", "/v1/request-from-csv?method=EM",
                            "Age\n" + std::string(1000, '4') + "\n", "text/csv");
  EXPECT_EQ(rows.status, 413);
  // A body of exactly the limit is grouped.
  std::string fits = "{}" + std::string(998, ' ');
  EXPECT_EQ(CallOnce(service.port(), "POST", "/v1/group", fits, "application/json").status, 200);

  HttpConnection connection(service.port());
  HttpReply header = connection.Call("GET", "/healthz", "", "", {{"X-Long", std::string(3000, 'a')}});
  EXPECT_EQ(header.status, 431);
  EXPECT_NE(header.body.find("headers exceed 2048 bytes"), std::string::npos);
  EXPECT_EQ(header.headers["connection"], "close");
  EXPECT_TRUE(connection.ClosedByService());
  EXPECT_EQ(service.Stop(), 0);
}

TEST(ServeLimitsTest, SlowAndIdleClientsAreDisconnectedWithoutHoldingTheWorker) {
  ServeProcess service({"--data", SampleDataDir(), "--workers", "1", "--read-timeout", "1",
                        "--idle-timeout", "1"});
  std::string request = ExampleLines()[0];
  // Half a request, then nothing: the service closes the connection once the read time is up.
  HttpConnection slow(service.port());
  std::string head = "POST /v1/group HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"Gr";
  boost::system::error_code error;
  serve_net::write(slow.socket(), serve_net::buffer(head), error);
  ASSERT_FALSE(error);
  // Meanwhile the one worker answers others.
  HttpReply other = CallOnce(service.port(), "POST", "/v1/group", request, "application/json");
  EXPECT_EQ(other.status, 200);
  EXPECT_NE(other.body.find("\"Success\":true"), std::string::npos);
  EXPECT_TRUE(slow.ClosedByService());

  // A kept connection that says nothing more is closed too, after its answers.
  HttpConnection idle(service.port());
  EXPECT_EQ(idle.Call("GET", "/healthz").status, 200);
  EXPECT_TRUE(idle.ClosedByService());
  EXPECT_EQ(service.Stop(), 0);
}

TEST(ServeLimitsTest, ConnectionsBeyondTheLimitAreToldSo) {
  ServeProcess service({"--data", SampleDataDir(), "--workers", "1", "--max-connections", "2"});
  HttpConnection first(service.port());
  HttpConnection second(service.port());
  ASSERT_EQ(first.Call("GET", "/healthz").status, 200);
  ASSERT_EQ(second.Call("GET", "/healthz").status, 200);
  HttpConnection third(service.port());
  HttpReply refused = third.Call("GET", "/healthz");
  EXPECT_EQ(refused.status, 503) << refused.error;
  EXPECT_NE(refused.body.find("too many connections"), std::string::npos);
  EXPECT_EQ(refused.headers["retry-after"], "1");
  // The kept ones still work.
  EXPECT_EQ(first.Call("GET", "/healthz").status, 200);
  EXPECT_EQ(service.Stop(), 0);
}

TEST(ServeArgumentsTest, UnusableArgumentsExitWith2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--listen", "somewhere"},     {"--listen", "127.0.0.1"},   {"--listen", "127.0.0.1:99999"},
      {"--listen", "example.org:80"}, {"--workers", "0"},          {"--max-body", "big"},
      {"--read-timeout", "-1"},      {"--frobnicate"},            {"extra"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::vector<std::string> words = {"serve", "--data", SampleDataDir()};
    words.insert(words.end(), args.begin(), args.end());
    ToolResult run = RunTool(words);
    EXPECT_EQ(run.exit_code, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(run.err.rfind("tessel serve: ", 0), 0u) << run.err;
  }
}

// The service starts by the same rules as every host: no tables, no service; damaged tables
// only when the person says so, and then the warning is also in its description.
TEST(ServeStartTest, TablesThatCannotServeStopItBeforeItListens) {
  ToolResult missing = RunTool({"serve", "--data", SampleDataDir() + "missing/"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("lacks"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find("listening"), std::string::npos) << missing.err;

  std::string damaged = FakeDataDir("damaged");
  ToolResult refused = RunTool({"--plugin", FakePluginPath(), "serve", "--data", damaged,
                                "--listen", "127.0.0.1:0"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("are damaged:\n  Lists.csv.enc, row 3: first\n"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("listening"), std::string::npos) << refused.err;

  ServeProcess allowed({"--data", damaged, "--workers", "1", "--allow-damaged-tables"},
                       FakePluginPath());
  EXPECT_NE(allowed.start_text().find("warning: grouping with damaged tables"), std::string::npos)
      << allowed.start_text();
  HttpReply info = CallOnce(allowed.port(), "GET", "/v1/info");
  EXPECT_NE(info.body.find("\"Warnings\":[\"warning: grouping with damaged tables"),
            std::string::npos)
      << info.body;
  EXPECT_EQ(allowed.Stop(), 0);
}

}  // namespace
}  // namespace tessel::testing
