// The opening request is read and answered here; frames, pings and the closing handshake are the
// WebSocket stream's. The stream's own accept validates more than this listener requires (Host, Upgrade,
// Connection, a key of 24 characters) and writes an answer of its own, so it is handed a request it always
// takes, together with any bytes that came after the page's request, and its answer is replaced field for
// field by ours before it is written.
#include "platform/websocket/WebSocketConnection.hpp"

#include "platform/websocket/HandshakeAnswer.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/error.hpp>

#include <array>
#include <system_error>

namespace quorvane::platform::websocket {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using boost::system::error_code;

constexpr std::string_view kAdmittedRequest =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// The input buffer of one read, as the listening socket's receive buffer.
constexpr std::size_t kReadPiece = 16384;

// The close code the stream has sent for a frame it refused.
int refusalCode(const error_code& ec) {
  if (ec == ws::error::bad_frame_payload || ec == ws::error::bad_close_payload) return 1007;
  if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow) return 1009;
  return 1002;
}

bool isProtocolRefusal(const error_code& ec) {
  return ec.category() == ws::make_error_code(ws::error::closed).category();
}

}  // namespace

WebSocketConnection::WebSocketConnection(asio::ip::tcp::socket socket, ConnectionOwner& owner)
    : ws_(std::move(socket)), owner_(owner), openingTimer_(ws_.get_executor()), lastPong_(Clock::now()) {}

void WebSocketConnection::sendText(std::string text) {
  if (!isOpen()) throw NotConnectedError();
  asio::post(ws_.get_executor(),
             [self = shared_from_this(), text = std::move(text)]() mutable { self->queue(std::move(text)); });
}

void WebSocketConnection::start() {
  openingTimer_.expires_after(owner_.limits().openingTimeout);
  openingTimer_.async_wait([self = shared_from_this()](error_code ec) {
    if (!ec && self->state_.load() == State::Connecting) self->drop();
  });
  asio::async_read_until(
      ws_.next_layer(), asio::dynamic_buffer(head_, owner_.limits().openingRequestBytes), kHeadEnd,
      [self = shared_from_this()](error_code ec, std::size_t length) { self->onHead(ec, length); });
}

void WebSocketConnection::onHead(error_code ec, std::size_t length) {
  // A request over the bound, one that never ends, and a page that went away are closed without an answer.
  if (ec) return drop();
  const std::optional<OpeningRequest> request = readOpeningRequest(std::string_view(head_).substr(0, length));
  if (!request || !owner_.admits(*request)) return refuse();
  accept(*request, std::string_view(head_).substr(length));
}

void WebSocketConnection::refuse() {
  asio::async_write(ws_.next_layer(), asio::buffer(refusalAnswer()),
                    [self = shared_from_this()](error_code ec, std::size_t) {
                      if (ec) return self->drop();
                      error_code ignored;
                      self->ws_.next_layer().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
                      self->drainRefused();
                    });
}

// The page closes its end once it has the refusal; whatever it still sends is read and dropped until then,
// and the opening time-out bounds the wait.
void WebSocketConnection::drainRefused() {
  head_.assign(512, '\0');
  ws_.next_layer().async_read_some(asio::buffer(head_),
                                   [self = shared_from_this()](error_code ec, std::size_t) {
                                     if (ec) return self->drop();
                                     self->drainRefused();
                                   });
}

void WebSocketConnection::accept(const OpeningRequest& request, std::string_view early) {
  const auto fields = switchingProtocolsFields(request, std::chrono::system_clock::now());
  ws_.set_option(ws::stream_base::decorator([fields](ws::response_type& answer) {
    answer.reason(kSwitchingReason);
    answer.clear();
    for (const auto& [name, value] : fields) answer.insert(name, value);
  }));
  ws_.set_option(ws::stream_base::timeout{owner_.limits().openingTimeout, ws::stream_base::none(), false});
  ws_.auto_fragment(false);
  head_ = std::string(kAdmittedRequest) + std::string(early);
  ws_.async_accept(asio::buffer(head_),
                   [self = shared_from_this(), request](error_code ec) { self->onAccepted(ec, request); });
}

void WebSocketConnection::onAccepted(error_code ec, const OpeningRequest& request) {
  openingTimer_.cancel();
  std::string().swap(head_);
  if (ec) return drop();
  ws_.text(true);
  ws_.control_callback([this](ws::frame_type kind, beast::string_view) {
    if (kind == ws::frame_type::pong) lastPong_ = Clock::now();
  });
  lastPong_ = Clock::now();
  state_ = State::Open;
  owner_.opened(shared_from_this(), request);
  read();
}

// A message is read piece by piece, so that one over the bound is refused as soon as it passes it, with a
// closing handshake of our own (the stream's own refusal is cut short when the page is still sending).
void WebSocketConnection::read() {
  ws_.async_read_some(message_, kReadPiece,
                      [self = shared_from_this()](error_code ec, std::size_t) { self->onRead(ec); });
}

void WebSocketConnection::onRead(error_code ec) {
  if (ec == ws::error::closed) {
    return finish(ws_.reason().code, std::string(ws_.reason().reason.data(), ws_.reason().reason.size()),
                  true);
  }
  if (ec && isProtocolRefusal(ec)) {
    // The stream has already sent its close frame with the matching code.
    owner_.failed(*this, std::make_exception_ptr(std::system_error(ec)));
    return finish(refusalCode(ec), "", false);
  }
  // A page that went away without a close frame, a read or write failure, or a drop of our own.
  if (ec) return finish(1006, "", state_.load() == State::Open);
  if (message_.size() > owner_.limits().messageBytes) {
    owner_.failed(
        *this, std::make_exception_ptr(std::length_error(
                   "The message is larger than " + std::to_string(owner_.limits().messageBytes) + " bytes")));
    message_.clear();
    message_.shrink_to_fit();
    return closeWith(ws::close_code::too_big, "Message too big");
  }
  if (!ws_.is_message_done()) return read();
  if (!ws_.got_text()) {
    message_.clear();
    return read();
  }
  deliverText();
}

void WebSocketConnection::deliverText() {
  std::string text = beast::buffers_to_string(message_.data());
  message_.consume(message_.size());
  message_.shrink_to_fit();
  try {
    owner_.received(shared_from_this(), std::move(text));
  } catch (...) {
    owner_.failed(*this, std::current_exception());
    return closeWith(ws::close_code::normal, "");
  }
  read();
}

void WebSocketConnection::queue(std::string text) {
  // A reply that comes after the close is dropped here; it counted as sent once sendText took it.
  if (!isOpen()) return;
  outbox_.push_back(std::move(text));
  if (outbox_.size() == 1) writeNext();
}

void WebSocketConnection::writeNext() {
  ws_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](error_code ec, std::size_t) {
    // A failed write also fails the pending read, which ends the connection.
    if (ec) return self->outbox_.clear();
    self->outbox_.pop_front();
    if (!self->outbox_.empty() && self->isOpen()) self->writeNext();
  });
}

void WebSocketConnection::checkAlive(Clock::time_point limit) {
  if (!isOpen()) return;
  if (lastPong_ < limit) return drop();
  if (pinging_) return;
  pinging_ = true;
  ws_.async_ping({}, [self = shared_from_this()](error_code) { self->pinging_ = false; });
}

void WebSocketConnection::goAway(std::string reason) {
  if (isOpen()) closeWith(ws::close_code::going_away, std::move(reason));
}

void WebSocketConnection::closeWith(ws::close_code code, std::string reason) {
  state_ = State::Closing;
  // A close reason is at most 123 bytes.
  if (reason.size() > 123) reason.resize(123);
  const ws::close_reason sent(code, reason);
  ws_.async_close(sent, [self = shared_from_this(), code, reason](error_code) {
    self->finish(static_cast<int>(code), reason, false);
  });
}

// Cuts the TCP connection without a close frame; the pending read then ends the connection with 1006.
void WebSocketConnection::drop() {
  error_code ignored;
  beast::get_lowest_layer(ws_).close(ignored);
  openingTimer_.cancel();
  state_ = state_.load() == State::Open ? State::Closing : State::Closed;
}

void WebSocketConnection::finish(int code, const std::string& reason, bool remote) {
  const bool wasOpened = state_.load() != State::Connecting;
  state_ = State::Closed;
  if (finished_) return;
  finished_ = true;
  error_code ignored;
  beast::get_lowest_layer(ws_).close(ignored);
  outbox_.clear();
  if (wasOpened) owner_.closed(shared_from_this(), code, reason, remote);
}

}  // namespace quorvane::platform::websocket
