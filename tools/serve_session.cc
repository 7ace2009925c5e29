#include "serve_session.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "csv_request.h"
#include "serve_api.h"
#include "serve_page.h"

namespace tessel::tools {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kJsonLinesType = "application/x-ndjson";
// The page carries its script and styles inline and talks only to this service.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "img-src data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
// After an answer that closes the connection, what the client still sends is read and
// dropped for this long, so that the answer is not lost to a reset.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = std::size_t{1} << 20;

using StringResponse = http::response<http::string_body>;

StringResponse MakeResponse(http::status status, std::string_view type, std::string body) {
  StringResponse response{status, 11};
  response.set(http::field::server, "tessel");
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

StringResponse ErrorResponse(http::status status, std::string_view message) {
  return MakeResponse(status, kJsonType, ErrorJson(message) + "\n");
}

// The answer to a read that failed, or nothing when the connection is simply to be closed
// (the client left, or took too long: there is no one to tell).
std::optional<StringResponse> AnswerToReadError(const ErrorCode& error, const ServeLimits& limits) {
  if (error == http::error::header_limit) {
    return ErrorResponse(http::status::request_header_fields_too_large,
                         "the request's headers exceed " + std::to_string(limits.max_header) +
                             " bytes");
  }
  if (error == http::error::body_limit) {
    return ErrorResponse(http::status::payload_too_large,
                         "the request's body exceeds " + std::to_string(limits.max_body) +
                             " bytes (--max-body)");
  }
  if (error == http::error::end_of_stream || error == http::error::partial_message ||
      error == beast::error::timeout || error == asio::error::operation_aborted ||
      error.category() != http::make_error_code(http::error::bad_target).category()) {
    return std::nullopt;
  }
  return ErrorResponse(http::status::bad_request, "malformed HTTP request: " + error.message());
}

// One JSON Lines body being answered: lines go to the workers at most `window` ahead of the
// oldest line not yet written, and answers are written in line order as they are ready.
struct LineStream {
  std::string body;
  std::string_view rest;  // of the body, the lines not yet sent to a worker
  std::deque<std::optional<std::string>> ready;  // from line `written` on
  std::size_t submitted = 0;
  std::size_t written = 0;
  std::size_t window = 1;
  std::string out;
  bool writing = false;
  bool broken = false;
  bool chunked = true;
  std::optional<http::response<http::empty_body>> head;
  std::optional<http::response_serializer<http::empty_body>> serializer;
};

class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, ServiceState& state)
      : stream_(std::move(socket)), state_(state) {
    state_.connections.insert(this);
  }

  ~HttpSession() override {
    state_.connections.erase(this);
    if (state_.connection_ended) asio::post(stream_.get_executor(), state_.connection_ended);
  }

  void Start() { NextRequest(); }

  void Drain() override {
    // Only a connection between requests is cut short; the others close after their answer.
    if (phase_ == Phase::kIdle) {
      ErrorCode ignored;
      stream_.socket().cancel(ignored);
    }
  }

 private:
  enum class Phase { kIdle, kReading, kAnswering, kClosing };

  void NextRequest() {
    if (state_.draining) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_.limits.max_header));
    parser_->body_limit(state_.limits.max_body);
    if (buffer_.size() > 0) return ReadHeader();
    phase_ = Phase::kIdle;
    stream_.expires_after(state_.limits.idle_timeout);
    stream_.async_read_some(
        buffer_.prepare(4096), [self = shared_from_this()](ErrorCode error, std::size_t n) {
          if (error) return self->Close();
          self->buffer_.commit(n);
          self->ReadHeader();
        });
  }

  void ReadHeader() {
    phase_ = Phase::kReading;
    stream_.expires_after(state_.limits.read_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](ErrorCode error, std::size_t) {
                              if (error) return self->OnReadError(error);
                              self->AfterHeader();
                            });
  }

  void AfterHeader() {
    const auto& request = parser_->get();
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      // The client waits for this before it sends the body.
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                         11);
      http::async_write(stream_, *interim,
                        [self = shared_from_this(), interim](ErrorCode error, std::size_t) {
                          if (error) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](ErrorCode error, std::size_t) {
                       if (error) return self->OnReadError(error);
                       self->OnRequest();
                     });
  }

  void OnReadError(const ErrorCode& error) {
    std::optional<StringResponse> answer = AnswerToReadError(error, state_.limits);
    if (!answer) return Close();
    close_after_ = true;
    Send(std::move(*answer));
  }

  void OnRequest() {
    phase_ = Phase::kAnswering;
    request_ = parser_->release();
    close_after_ = !request_.keep_alive();
    Route route = FindRoute(std::string_view(request_.method_string()),
                            std::string_view(request_.target()));
    if (route.endpoint == Endpoint::kUnknown) {
      return Send(ErrorResponse(http::status::not_found,
                                "nothing is served at " + std::string(request_.target())));
    }
    if (!route.method_allowed) {
      StringResponse answer = ErrorResponse(
          http::status::method_not_allowed,
          std::string(request_.target()) + " takes " + route.allow + " requests only");
      answer.set(http::field::allow, route.allow);
      return Send(std::move(answer));
    }
    switch (route.endpoint) {
      case Endpoint::kWorkbench: {
        StringResponse page = MakeResponse(http::status::ok, "text/html; charset=utf-8",
                                           std::string(WorkbenchPage()));
        page.set("Content-Security-Policy", kPagePolicy);
        page.set("Referrer-Policy", "no-referrer");
        page.set("X-Frame-Options", "DENY");
        return Send(std::move(page));
      }
      case Endpoint::kSchema:
        return Send(MakeResponse(http::status::ok, kJsonType, state_.schema));
      case Endpoint::kInfo:
        return Send(MakeResponse(http::status::ok, kJsonType, state_.info));
      case Endpoint::kHealth:
        if (state_.draining) {
          return Send(ErrorResponse(http::status::service_unavailable, "stopping"));
        }
        return Send(MakeResponse(http::status::ok, "text/plain", "ok\n"));
      case Endpoint::kExplain:
        if (!state_.explain) {
          return Send(ErrorResponse(
              http::status::not_implemented,
              "explaining an answer needs the decision trace, which this build of the plug-in "
              "does not export; POST /v1/group gives the answer alone"));
        }
        return Explain();
      case Endpoint::kGroup:
        return Group();
      case Endpoint::kRequestFromCsv:
        return Send(RequestFromCsvAnswer());
      case Endpoint::kUnknown:
        break;
    }
  }

  // One request, answered as {"answer":...,"trace":...} by a worker.
  void Explain() {
    if (ClassifyContentType(std::string_view(request_[http::field::content_type])) !=
        BodyFormat::kJson) {
      return Send(ErrorResponse(http::status::unsupported_media_type,
                                "POST /v1/explain takes application/json (one request)"));
    }
    Submit(WorkKind::kExplain);
  }

  void Group() {
    BodyFormat format = ClassifyContentType(std::string_view(request_[http::field::content_type]));
    if (format == BodyFormat::kUnsupported) {
      return Send(ErrorResponse(
          http::status::unsupported_media_type,
          "POST /v1/group takes application/json (one request) or application/x-ndjson "
          "(JSON Lines, one request a line)"));
    }
    if (!state_.workers->HasRoom()) return SendBusy();
    if (format == BodyFormat::kJsonLines) return StartLines();
    Submit(WorkKind::kGroup);
  }

  void SendBusy() {
    StringResponse busy =
        ErrorResponse(http::status::service_unavailable,
                      "every grouping worker is busy and the queue is full; try again shortly");
    busy.set(http::field::retry_after, "1");
    Send(std::move(busy));
  }

  // Hands the body to a worker and sends what it answers.
  void Submit(WorkKind kind) {
    if (!state_.workers->HasRoom()) return SendBusy();
    state_.workers->Submit(kind, std::move(request_.body()),
                           [self = shared_from_this()](WorkResult result) {
                             if (result.ok) {
                               self->Send(MakeResponse(http::status::ok, kJsonType,
                                                       std::move(result.answer)));
                             } else {
                               self->Send(ErrorResponse(http::status::internal_server_error,
                                                        result.failure));
                             }
                           });
  }

  // Needs no worker: the tabular layer reads only the first spell of the body, in this thread,
  // from a body already held whole within --max-body.
  StringResponse RequestFromCsvAnswer() const {
    if (!IsCsvContentType(std::string_view(request_[http::field::content_type]))) {
      return ErrorResponse(http::status::unsupported_media_type,
                           "POST /v1/request-from-csv takes text/csv: a header row, then rows");
    }
    CsvPasteOptions options;
    std::string error;
    if (!ReadCsvPasteQuery(std::string_view(request_.target()), &options, &error)) {
      return ErrorResponse(http::status::bad_request, error);
    }
    CsvRequest made = RequestFromCsv(state_.schema, options, request_.body());
    switch (made.outcome) {
      case CsvRequest::Outcome::kRequest:
        return MakeResponse(http::status::ok, kJsonType, std::move(made.text));
      case CsvRequest::Outcome::kBadOptions:
        return ErrorResponse(http::status::bad_request, made.text);
      case CsvRequest::Outcome::kUnusable:
        break;
    }
    return ErrorResponse(http::status::unprocessable_entity, made.text);
  }

  void StartLines() {
    lines_.emplace();
    LineStream& lines = *lines_;
    lines.body = std::move(request_.body());
    lines.rest = lines.body;
    lines.window = static_cast<std::size_t>(std::max(1, state_.workers->size()));
    lines.head.emplace(http::status::ok, 11);
    lines.head->set(http::field::server, "tessel");
    lines.head->set(http::field::content_type, kJsonLinesType);
    lines.head->set(http::field::cache_control, "no-store");
    lines.head->set("X-Content-Type-Options", "nosniff");
    // An HTTP/1.0 client knows no chunks: its answers end where the connection does.
    lines.chunked = request_.version() >= 11;
    if (!lines.chunked) close_after_ = true;
    lines.head->keep_alive(!close_after_ && !state_.draining);
    lines.head->chunked(lines.chunked);
    lines.serializer.emplace(*lines.head);
    lines.writing = true;
    stream_.expires_after(state_.limits.read_timeout);
    http::async_write_header(stream_, *lines.serializer,
                             [self = shared_from_this()](ErrorCode error, std::size_t) {
                               self->lines_->writing = false;
                               if (error) self->lines_->broken = true;
                               self->PumpLines();
                             });
    SubmitLines();
  }

  void SubmitLines() {
    LineStream& lines = *lines_;
    std::string_view line;
    while (!lines.broken && lines.submitted - lines.written < lines.window &&
           TakeJsonLine(&lines.rest, &line)) {
      std::size_t index = lines.submitted++;
      lines.ready.emplace_back();
      state_.workers->Submit(
          WorkKind::kGroup, std::string(line),
          [self = shared_from_this(), index](WorkResult result) {
            LineStream& stream = *self->lines_;
            std::string answer = result.ok
                                     ? std::move(result.answer)
                                     : ErrorJson(result.failure + " (line " +
                                                 std::to_string(index + 1) + ")");
            answer.push_back('\n');
            stream.ready[index - stream.written] = std::move(answer);
            self->PumpLines();
          });
    }
  }

  void PumpLines() {
    LineStream& lines = *lines_;
    if (lines.writing) return;
    if (lines.broken) {
      // Nothing more can reach the client: no more lines are sent to the workers, and those
      // still with one finish unseen (their callbacks keep this session alive until then).
      return Close();
    }
    lines.out.clear();
    while (!lines.ready.empty() && lines.ready.front()) {
      lines.out += *lines.ready.front();
      lines.ready.pop_front();
      ++lines.written;
    }
    SubmitLines();
    if (!lines.out.empty()) {
      lines.writing = true;
      stream_.expires_after(state_.limits.read_timeout);
      auto written = [self = shared_from_this()](ErrorCode error, std::size_t) {
        self->lines_->writing = false;
        if (error) self->lines_->broken = true;
        self->PumpLines();
      };
      if (lines.chunked) {
        asio::async_write(stream_, http::make_chunk(asio::buffer(lines.out)), written);
      } else {
        asio::async_write(stream_, asio::buffer(lines.out), written);
      }
      return;
    }
    if (lines.written < lines.submitted || !lines.rest.empty()) return;
    if (!lines.chunked) {
      lines_.reset();
      return Linger();
    }
    lines.writing = true;
    stream_.expires_after(state_.limits.read_timeout);
    asio::async_write(stream_, http::make_chunk_last(),
                      [self = shared_from_this()](ErrorCode error, std::size_t) {
                        bool keep = !error && self->lines_->head->keep_alive();
                        self->lines_.reset();
                        if (!keep) return self->Close();
                        self->NextRequest();
                      });
  }

  void Send(StringResponse response) {
    if (state_.draining) close_after_ = true;
    response.keep_alive(!close_after_);
    auto shared = std::make_shared<StringResponse>(std::move(response));
    stream_.expires_after(state_.limits.read_timeout);
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](ErrorCode error, std::size_t) {
                        if (error) return self->Close();
                        if (self->close_after_) return self->Linger();
                        self->NextRequest();
                      });
  }

  // Closes the sending side and drops what the client still sends, so that it reads the
  // whole answer before the connection goes.
  void Linger() {
    phase_ = Phase::kClosing;
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    DropInput(0);
  }

  void DropInput(std::size_t dropped) {
    if (dropped > kLingerBytes) return Close();
    stream_.async_read_some(asio::buffer(sink_),
                            [self = shared_from_this(), dropped](ErrorCode error, std::size_t n) {
                              if (error) return self->Close();
                              self->DropInput(dropped + n);
                            });
  }

  void Close() {
    phase_ = Phase::kClosing;
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  ServiceState& state_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  std::optional<LineStream> lines_;
  std::array<char, 4096> sink_{};
  Phase phase_ = Phase::kIdle;
  bool close_after_ = false;
};

// A connection over the limit: told so, and closed.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  explicit Refusal(tcp::socket socket) : stream_(std::move(socket)) {}

  void Start() {
    response_ = ErrorResponse(http::status::service_unavailable,
                              "too many connections; try again shortly");
    response_.set(http::field::retry_after, "1");
    response_.keep_alive(false);
    stream_.expires_after(kLingerTime);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](ErrorCode error, std::size_t) {
                        ErrorCode ignored;
                        if (!error) {
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                        }
                        self->Drop();
                      });
  }

 private:
  void Drop() {
    stream_.async_read_some(asio::buffer(sink_),
                            [self = shared_from_this()](ErrorCode error, std::size_t) {
                              if (error) return self->stream_.close();
                              self->Drop();
                            });
  }

  beast::tcp_stream stream_;
  StringResponse response_;
  std::array<char, 4096> sink_{};
};

}  // namespace

void StartSession(tcp::socket socket, ServiceState& state) {
  std::make_shared<HttpSession>(std::move(socket), state)->Start();
}

void RefuseConnection(tcp::socket socket) {
  std::make_shared<Refusal>(std::move(socket))->Start();
}

}  // namespace tessel::tools
