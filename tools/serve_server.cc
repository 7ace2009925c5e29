#include "serve_server.h"

#include <signal.h>

#include <cstdio>
#include <exception>
#include <utility>

namespace tessel::tools {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

HttpServer::HttpServer(asio::io_context& io, ServiceState& state)
    : io_(io), state_(state), acceptor_(io), signals_(io, SIGTERM, SIGINT), retry_timer_(io) {
  state_.connection_ended = [this] { CheckDrained(); };
}

bool HttpServer::Listen(const tcp::endpoint& endpoint, std::string* error) {
  ErrorCode code;
  acceptor_.open(endpoint.protocol(), code);
  if (!code) acceptor_.set_option(asio::socket_base::reuse_address(true), code);
  if (!code) acceptor_.bind(endpoint, code);
  if (!code) acceptor_.listen(asio::socket_base::max_listen_connections, code);
  if (code) {
    *error = "cannot listen on " + endpoint.address().to_string() + ":" +
             std::to_string(endpoint.port()) + ": " + code.message();
    return false;
  }
  return true;
}

tcp::endpoint HttpServer::local_endpoint() const {
  ErrorCode ignored;
  return acceptor_.local_endpoint(ignored);
}

void HttpServer::Run() {
  signals_.async_wait([this](const ErrorCode& error, int) {
    if (!error) Stop();
  });
  Accept();
  for (;;) {
    try {
      io_.run();
      return;
    } catch (const std::exception& error) {
      // One connection's trouble (memory, most likely) must not end the service for the rest.
      std::fprintf(stderr, "tessel serve: %s\n", error.what());
    }
  }
}

void HttpServer::Accept() {
  acceptor_.async_accept([this](const ErrorCode& error, tcp::socket socket) {
    if (state_.draining) return;
    if (error) {
      if (error == asio::error::operation_aborted) return;
      // Out of descriptors or the like: try again in a moment rather than spin.
      std::fprintf(stderr, "tessel serve: cannot accept a connection: %s\n",
                   error.message().c_str());
      retry_timer_.expires_after(std::chrono::milliseconds(100));
      retry_timer_.async_wait([this](const ErrorCode& waited) {
        if (!waited) Accept();
      });
      return;
    }
    if (state_.connections.size() >= state_.limits.max_connections) {
      RefuseConnection(std::move(socket));
    } else {
      StartSession(std::move(socket), state_);
    }
    Accept();
  });
}

void HttpServer::Stop() {
  if (state_.draining) return;
  state_.draining = true;
  ErrorCode ignored;
  acceptor_.close(ignored);
  retry_timer_.cancel();
  // Drain may end connections, which changes the set: walk a copy.
  std::set<Connection*> connections = state_.connections;
  for (Connection* connection : connections) {
    if (state_.connections.count(connection)) connection->Drain();
  }
  CheckDrained();
}

void HttpServer::CheckDrained() {
  if (!state_.draining || !state_.connections.empty() || workers_stopping_) return;
  workers_stopping_ = true;
  state_.workers->Stop([this] {
    signals_.cancel();
    io_.stop();
  });
}

bool ParseListenAddress(const std::string& text, tcp::endpoint* endpoint) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon);
  std::string port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host == "localhost") host = "127.0.0.1";
  if (port_text.size() > 5) return false;
  unsigned port = 0;
  for (char c : port_text) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535) return false;
  ErrorCode code;
  asio::ip::address address = asio::ip::make_address(host, code);
  if (code) return false;
  *endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
  return true;
}

}  // namespace tessel::tools
