// One client connection of `tessel serve`: reads HTTP requests one after another (Boost.Beast
// parses them), answers each from the fixed routes, hands grouping to the workers, and streams
// JSON Lines answers back in request order, at most a window of lines ahead of what the client
// has taken. Every limit has its answer: 431 for headers over the limit, 413 for a body over
// it, 400 for what is not HTTP; a client that is too slow to send a request, or idle too long
// between requests, is disconnected. A connection never holds a worker while it reads.
// Single-threaded, on the io_context.
#ifndef TESSEL_TOOLS_SERVE_SESSION_H_
#define TESSEL_TOOLS_SERVE_SESSION_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "serve_workers.h"

namespace tessel::tools {

struct ServeLimits {
  std::size_t max_body = std::size_t{8} << 20;
  std::size_t max_header = std::size_t{16} << 10;
  std::chrono::milliseconds read_timeout{15000};  // to receive one whole request
  std::chrono::milliseconds idle_timeout{60000};  // between requests on a kept connection
  std::size_t max_connections = 256;
  std::size_t queue = 256;  // requests that may wait for a worker
};

// A live connection, as the server sees it.
class Connection {
 public:
  virtual ~Connection() = default;
  // The service is stopping: a connection waiting for its next request closes now; one in the
  // middle of a request closes after its answer.
  virtual void Drain() = 0;
};

// What every connection shares, owned by the server.
struct ServiceState {
  ServeLimits limits;
  GroupingWorkers* workers = nullptr;
  std::string schema;  // the plug-in's schema text, fetched once after preparation
  std::string info;    // GET /v1/info
  bool explain = false;  // the plug-in traces its answers, so POST /v1/explain answers
  bool draining = false;
  std::set<Connection*> connections;
  // Called (posted) whenever a connection has ended.
  std::function<void()> connection_ended;
};

// Serves `socket` until the client leaves, a limit ends it, or the service drains. The
// connection keeps itself alive through its pending operations and is listed in
// state.connections meanwhile.
void StartSession(boost::asio::ip::tcp::socket socket, ServiceState& state);

// Answers a connection beyond the limit with 503 and closes it, without reading a request.
void RefuseConnection(boost::asio::ip::tcp::socket socket);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_SESSION_H_
