// The read-dispatch-write cycle of a connection, its limits and time-outs, and how it closes.
#include "platform/http/Connection.hpp"

#include "platform/http/Listener.hpp"
#include "platform/log/Logger.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <string>

namespace quorvane::platform::http {
namespace beast = boost::beast;
namespace beasthttp = boost::beast::http;
namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

const log::Logger& logger() {
  static const log::Logger instance("quorvane.platform.http.Connection");
  return instance;
}

// Syntax errors of the request, as opposed to limits, an early end of the stream or a failing socket.
bool isMalformed(beast::error_code ec) {
  if (ec.category() != beasthttp::make_error_code(beasthttp::error::bad_method).category()) return false;
  switch (static_cast<beasthttp::error>(ec.value())) {
    case beasthttp::error::bad_line_ending:
    case beasthttp::error::bad_method:
    case beasthttp::error::bad_target:
    case beasthttp::error::bad_version:
    case beasthttp::error::bad_field:
    case beasthttp::error::bad_value:
    case beasthttp::error::bad_content_length:
    case beasthttp::error::bad_transfer_encoding:
    case beasthttp::error::bad_chunk:
    case beasthttp::error::bad_chunk_extension:
    case beasthttp::error::bad_obs_fold:
    case beasthttp::error::multiple_content_length:
      return true;
    default:
      return false;
  }
}

// HTTP/1.x; anything else, an HTTP/2 connection preface among them, is not a request this server takes.
bool isHttp1(unsigned version) { return version >= 10 && version <= 19; }

bool expectsContinue(const beasthttp::request_parser<beasthttp::string_body>& parser) {
  const auto& header = parser.get();
  const auto expect = header.find(beasthttp::field::expect);
  return header.version() >= 11 && expect != header.end() &&
         equalsIgnoreCase(expect->value(), "100-continue") && !parser.is_done();
}

}  // namespace

Connection::Connection(boost::asio::ip::tcp::socket socket, SharedState& shared,
                       std::shared_ptr<Listener> listener)
    : stream_(std::move(socket)),
      shared_(shared),
      listener_(std::move(listener)),
      answerWait_(stream_.get_executor()) {}

Connection::~Connection() {
  finishRequest();
  listener_->connectionClosed();
}

void Connection::start() {
  boost::asio::dispatch(stream_.get_executor(),
                        beast::bind_front_handler(&Connection::doReadHeader, shared_from_this()));
}

void Connection::doReadHeader() {
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(shared_.options.maxRequestHeaderBytes));
  parser_->body_limit(shared_.options.maxRequestBodyBytes);
  stream_.expires_after(shared_.options.idleTimeout);
  beasthttp::async_read_header(stream_, buffer_, *parser_,
                               beast::bind_front_handler(&Connection::onReadHeader, shared_from_this()));
}

void Connection::onReadHeader(beast::error_code ec, std::size_t) {
  // The peer closed between requests, or left the connection idle: nothing to answer.
  if (ec == beasthttp::error::end_of_stream || ec == beast::error::timeout) return;
  if (ec == beasthttp::error::header_limit) return answerAndClose(431);
  if (ec == beasthttp::error::body_limit) return answerAndClose(413);
  if (isMalformed(ec)) return answerAndClose(400);
  if (ec) return fail(ec, "read");
  if (!isHttp1(parser_->get().version())) return answerAndClose(400);
  // RFC 9110 section 10.1.1: the client may wait for this before it sends the body.
  if (expectsContinue(*parser_)) return doContinue();
  doReadBody();
}

void Connection::doContinue() {
  stream_.expires_after(shared_.options.idleTimeout);
  boost::asio::async_write(stream_, boost::asio::buffer(kContinue),
                           beast::bind_front_handler(&Connection::onContinue, shared_from_this()));
}

void Connection::onContinue(beast::error_code ec, std::size_t) {
  if (ec == beast::error::timeout) return;
  if (ec) return fail(ec, "write");
  doReadBody();
}

void Connection::doReadBody() {
  if (parser_->is_done()) return onRequest();
  stream_.expires_after(shared_.options.idleTimeout);
  beasthttp::async_read(stream_, buffer_, *parser_,
                        beast::bind_front_handler(&Connection::onReadBody, shared_from_this()));
}

void Connection::onReadBody(beast::error_code ec, std::size_t) {
  if (ec == beast::error::timeout) return;
  if (ec == beasthttp::error::body_limit) return answerAndClose(413);
  if (isMalformed(ec)) return answerAndClose(400);
  if (ec) return fail(ec, "read");
  onRequest();
}

void Connection::onRequest() {
  WireRequest message = parser_->release();
  requestKeepAlive_ = message.keep_alive();
  http10Client_ = message.version() == 10;
  if (shared_.shuttingDown) return answerAndClose(503);
  std::optional<Request> request = toRequest(std::move(message));
  if (!request) return answerAndClose(400);
  dispatch(std::move(*request));
}

void Connection::dispatch(Request request) {
  requestActive_ = true;
  ++shared_.activeRequests;
  if (!shared_.pipeline->mayBlock(request.method(), request.path())) {
    return onAnswered(shared_.pipeline->handle(request));
  }
  // A handler may take minutes; the time-out bounds only the peer's reads and writes.
  stream_.expires_never();
  answerWait_.expires_at(boost::asio::steady_timer::time_point::max());
  answerWait_.async_wait([self = shared_from_this()](beast::error_code) {});
  shared_.workers->submit([pipeline = shared_.pipeline, gate = shared_.gate, weak = weak_from_this(),
                           ioThread = stream_.get_executor(), request = std::move(request)]() mutable {
    Response response = pipeline->handle(request);
    gate->post(ioThread, [weak, response = std::move(response)]() mutable {
      if (const auto self = weak.lock()) self->onAnswered(std::move(response));
    });
  });
}

void Connection::onAnswered(Response response) {
  answerWait_.cancel();
  ++requestsAnswered_;
  const bool keepAlive =
      requestKeepAlive_ && requestsAnswered_ < shared_.options.maxKeepAliveRequests && !shared_.shuttingDown;
  WireResponse message = toWireResponse(std::move(response), keepAlive, http10Client_);
  if (headerBytes(message) > shared_.options.maxResponseHeaderBytes) {
    logger().error("The answer's header of " + std::to_string(headerBytes(message)) +
                   " bytes exceeds the limit; status 500 is sent instead");
    message = plainWireResponse(500, keepAlive, http10Client_);
  }
  doWrite(std::move(message), !keepAlive);
}

void Connection::doWrite(WireResponse message, bool close) {
  answer_ = std::move(message);
  answerHead_ = wireHead(answer_);
  stream_.expires_after(shared_.options.idleTimeout);
  const std::array<boost::asio::const_buffer, 2> wire{boost::asio::buffer(answerHead_),
                                                      boost::asio::buffer(answer_.body())};
  boost::asio::async_write(stream_, wire,
                           beast::bind_front_handler(&Connection::onWrite, shared_from_this(), close));
}

void Connection::onWrite(bool close, beast::error_code ec, std::size_t) {
  finishRequest();
  if (ec == beast::error::timeout) return;
  if (ec) return fail(ec, "write");
  if (!close) return doReadHeader();
  // Closing with unread bytes in the receive buffer would reset the connection and could destroy the
  // answer on its way; so send the end of stream and read what the peer still sends, up to a bound.
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
  doDrain();
}

void Connection::answerAndClose(int status) {
  doWrite(plainWireResponse(status, false, http10Client_), true);
}

void Connection::doDrain() {
  stream_.expires_after(shared_.options.idleTimeout);
  stream_.async_read_some(boost::asio::buffer(drainBuffer_),
                          beast::bind_front_handler(&Connection::onDrain, shared_from_this()));
}

void Connection::onDrain(beast::error_code ec, std::size_t bytes) {
  drained_ += bytes;
  // The end of the peer's stream is the normal way out; any failure or too much input ends the wait too.
  if (ec || drained_ > shared_.options.maxRequestBodyBytes) return;
  doDrain();
}

void Connection::finishRequest() {
  if (!requestActive_) return;
  requestActive_ = false;
  --shared_.activeRequests;
}

void Connection::fail(beast::error_code ec, const char* what) {
  logger().log(log::Level::Debug, std::string(what) + ": " + ec.message());
}

}  // namespace quorvane::platform::http
