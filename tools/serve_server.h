// The listening side of `tessel serve`: accepts connections on one address and starts a
// session for each, up to the connection limit (beyond it a connection is told 503 and
// closed). The accept loop only accepts: nothing it does waits on a client or a worker. On
// SIGTERM or SIGINT it stops accepting, lets every request in flight finish, ends the workers
// and returns from Run. Single-threaded: everything runs on the one io_context.
#ifndef TESSEL_TOOLS_SERVE_SERVER_H_
#define TESSEL_TOOLS_SERVE_SERVER_H_

#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "serve_session.h"

namespace tessel::tools {

class HttpServer {
 public:
  // `state` (with its workers) must outlive the server.
  HttpServer(boost::asio::io_context& io, ServiceState& state);

  // Binds and listens. False with *error set when the address cannot be had.
  bool Listen(const boost::asio::ip::tcp::endpoint& endpoint, std::string* error);
  // The bound address (its port chosen by the system when 0 was asked for).
  boost::asio::ip::tcp::endpoint local_endpoint() const;

  // Serves until a stop signal has been handled and everything in flight is done.
  void Run();

 private:
  void Accept();
  void Stop();
  void CheckDrained();

  boost::asio::io_context& io_;
  ServiceState& state_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set signals_;
  boost::asio::steady_timer retry_timer_;
  bool workers_stopping_ = false;
};

// Reads "ADDR:PORT" ("127.0.0.1:8080", "[::1]:8080", "localhost:8080"). False when it is not
// an IP address with a port.
bool ParseListenAddress(const std::string& text, boost::asio::ip::tcp::endpoint* endpoint);

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_SERVE_SERVER_H_
