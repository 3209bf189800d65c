// Blocking clients for the simulator's tests; reads that could wait forever are guarded by poll.
#include "WireClient.hpp"

#include "support/TlsChoices.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <openssl/ssl.h>

#include <poll.h>

namespace quorvane::testsupport {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

static tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

PlainClient::PlainClient(std::uint16_t port) : socket_(io_) { socket_.connect(loopback(port)); }

void PlainClient::send(std::string_view bytes) {
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
}

WireResponse PlainClient::readReply() {
  boost::beast::flat_buffer buffer;
  WireResponse response;
  http::read(socket_, buffer, response);
  return response;
}

Received PlainClient::readToEnd(std::chrono::milliseconds quiet) {
  Received received;
  char chunk[4096];
  while (true) {
    pollfd entry{socket_.native_handle(), POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(quiet.count())) <= 0) return received;
    boost::system::error_code ec;
    std::size_t count = socket_.read_some(asio::buffer(chunk), ec);
    received.bytes.append(chunk, count);
    if (ec == asio::error::eof) return {received.bytes, Ending::Closed};
    if (ec == asio::error::connection_reset) return {received.bytes, Ending::Reset};
    if (ec) throw boost::system::system_error(ec);
  }
}

WireResponse tlsExchange(std::uint16_t port, std::string_view request) {
  asio::io_context io;
  asio::ssl::context context(asio::ssl::context::tls_client);
  offerEverything(context.native_handle());
  context.set_verify_mode(asio::ssl::verify_none);
  asio::ssl::stream<tcp::socket> stream(io, context);
  stream.next_layer().connect(loopback(port));
  stream.handshake(asio::ssl::stream_base::client);
  asio::write(stream, asio::buffer(request.data(), request.size()));
  boost::beast::flat_buffer buffer;
  WireResponse response;
  http::read(stream, buffer, response);
  return response;
}

std::string requestText(std::string_view method, std::string_view target, std::string_view body,
                        std::string_view extraHeaders) {
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  text += std::string(extraHeaders);
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return text + std::string(body);
}

}  // namespace quorvane::testsupport
