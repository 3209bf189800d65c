// Asynchronous operations run one at a time on the caller's thread, only so that each wait has a deadline.
#include "support/BareHttp.hpp"

#include "support/TlsChoices.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>
#include <stdexcept>

namespace quorvane::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

static constexpr auto kWait = std::chrono::seconds(30);

template <class Start>
static void runBounded(asio::io_context& io, const char* what, Start start) {
  boost::system::error_code result;
  start([&result](boost::system::error_code error, auto&&...) { result = error; });
  io.restart();
  io.run();
  if (result) throw std::runtime_error(std::string(what) + ": " + result.message());
}

static tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

static http::request<http::string_body> messageFor(std::uint16_t port, const BareRequest& request) {
  http::request<http::string_body> message;
  message.method_string(request.method);
  message.target(request.target);
  message.version(11);
  message.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  message.set(http::field::content_type, "text/xml");
  message.body() = request.body;
  message.content_length(request.body.size());
  return message;
}

static void connect(asio::io_context& io, beast::tcp_stream& stream, std::uint16_t port) {
  stream.expires_after(kWait);
  runBounded(io, "connect", [&](auto handler) { stream.async_connect(loopback(port), handler); });
  stream.socket().set_option(tcp::no_delay(true));
}

template <class Stream>
static BareAnswer roundTrip(asio::io_context& io, Stream& stream, beast::tcp_stream& tcp, std::uint16_t port,
                            const BareRequest& request, beast::flat_buffer& buffer) {
  const auto message = messageFor(port, request);
  tcp.expires_after(kWait);
  runBounded(io, "write", [&](auto handler) { http::async_write(stream, message, handler); });
  http::response<http::string_body> answer;
  tcp.expires_after(kWait);
  runBounded(io, "read", [&](auto handler) { http::async_read(stream, buffer, answer, handler); });
  return {answer.result_int(), std::move(answer.body()), answer.keep_alive()};
}

BareAnswer BareClient::exchange(std::uint16_t port, const BareRequest& request) {
  beast::tcp_stream stream(io_);
  connect(io_, stream, port);
  beast::flat_buffer buffer;
  return roundTrip(io_, stream, stream, port, request, buffer);
}

BareAnswer BareClient::tlsExchange(std::uint16_t port, const BareRequest& request) {
  asio::ssl::context context(asio::ssl::context::tls_client);
  testsupport::offerEverything(context.native_handle());
  context.set_verify_mode(asio::ssl::verify_none);
  asio::ssl::stream<beast::tcp_stream> stream(io_, context);
  beast::tcp_stream& tcp = stream.next_layer();
  connect(io_, tcp, port);
  tcp.expires_after(kWait);
  runBounded(io_, "handshake",
             [&](auto handler) { stream.async_handshake(asio::ssl::stream_base::client, handler); });
  beast::flat_buffer buffer;
  return roundTrip(io_, stream, tcp, port, request, buffer);
}

KeepAliveConnection::KeepAliveConnection(std::uint16_t port) : port_(port), stream_(io_) { open(); }

BareAnswer KeepAliveConnection::send(const BareRequest& request) {
  BareAnswer answer = roundTrip(io_, stream_, stream_, port_, request, buffer_);
  open_ = answer.keepAlive;
  return answer;
}

void KeepAliveConnection::reopenIfClosed() {
  if (open_) return;
  stream_.close();
  buffer_.clear();
  open();
}

void KeepAliveConnection::open() {
  connect(io_, stream_, port_);
  open_ = true;
}

}  // namespace quorvane::bench
