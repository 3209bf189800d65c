// Asynchronous under the hood so that every wait has a deadline; a read left pending by a timed-out wait
// is picked up by the next one.
#include "support/WebSocketClient.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <optional>
#include <stdexcept>
#include <thread>

namespace quorvane::testsupport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using asio::ip::tcp;

}  // namespace

class WebSocketClient::State {
 public:
  asio::io_context io;
  ws::stream<tcp::socket> stream{io};
  beast::flat_buffer buffer;
  bool reading = false;
  std::optional<WebSocketEvent> arrived;

  void startRead() {
    reading = true;
    stream.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      reading = false;
      WebSocketEvent event;
      if (ec == ws::error::closed) {
        event.kind = WebSocketEvent::Kind::Closed;
        event.closeCode = stream.reason().code;
      } else if (ec) {
        event.kind = WebSocketEvent::Kind::Closed;
        event.closeCode = 1006;
      } else {
        event.kind = WebSocketEvent::Kind::Text;
        event.text = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
      }
      arrived = std::move(event);
    });
  }
};

WebSocketClient::WebSocketClient(std::uint16_t port, std::string target,
                                 std::vector<std::pair<std::string, std::string>> headers)
    : state_(std::make_unique<State>()) {
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    beast::error_code ec;
    state_->stream.next_layer().connect(endpoint, ec);
    if (!ec) break;
    state_->stream.next_layer().close(ec);
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no WebSocket listener");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  state_->stream.set_option(ws::stream_base::decorator([headers](ws::request_type& request) {
    for (const auto& [name, value] : headers) request.set(name, value);
  }));
  state_->stream.handshake("127.0.0.1:" + std::to_string(port), target);
}

WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::sendText(std::string_view text) {
  state_->stream.text(true);
  state_->stream.write(asio::buffer(text));
}

void WebSocketClient::sendBinary(std::string_view bytes) {
  state_->stream.binary(true);
  state_->stream.write(asio::buffer(bytes));
}

WebSocketEvent WebSocketClient::next(std::chrono::milliseconds timeout) {
  if (!state_->arrived && !state_->reading) state_->startRead();
  state_->io.restart();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!state_->arrived && std::chrono::steady_clock::now() < deadline) {
    state_->io.run_one_until(deadline);
  }
  if (!state_->arrived) return {};
  WebSocketEvent event = std::move(*state_->arrived);
  state_->arrived.reset();
  return event;
}

void WebSocketClient::drop() {
  beast::error_code ignored;
  state_->stream.next_layer().close(ignored);
}

}  // namespace quorvane::testsupport
