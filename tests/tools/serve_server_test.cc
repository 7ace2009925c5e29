// The address `tessel serve --listen` takes: an IP address (v4, or v6 in brackets) with a port;
// "localhost" is the loopback address; names that would need a lookup are refused, so that
// where it listens never depends on a resolver.
#include "serve_server.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tools {
namespace {

TEST(ParseListenAddressTest, TakesAnIpAddressWithAPort) {
  struct Case {
    std::string text;
    bool ok;
    std::string address;
    unsigned short port;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"localhost:9000", true, "127.0.0.1", 9000},
      {"0.0.0.0:0", true, "0.0.0.0", 0},
      {"[::1]:8080", true, "::1", 8080},
      {"::1:8080", true, "::1", 8080},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {":8080", false, "", 0},
      {"example.org:80", false, "", 0},
      {"127.0.0.1:80a", false, "", 0},
      {"127.0.0.1:-1", false, "", 0},
  };
  for (const Case& c : cases) {
    boost::asio::ip::tcp::endpoint endpoint;
    EXPECT_EQ(ParseListenAddress(c.text, &endpoint), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(endpoint.address().to_string(), c.address) << c.text;
    EXPECT_EQ(endpoint.port(), c.port) << c.text;
  }
}

}  // namespace
}  // namespace tessel::tools
