// Names are resolved synchronously: getaddrinfo cannot be cancelled, so an asynchronous lookup would gain no
// deadline, and the RD service's addresses are literals that need no lookup at all.
#include "platform/client/Connection.hpp"

#include "platform/client/ClientError.hpp"
#include "platform/client/ReplyReader.hpp"
#include "platform/client/TcpConnect.hpp"
#include "platform/client/TlsContext.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>

namespace quorvane::platform::client {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Connection::Connection(asio::io_context& io, const ClientOptions& options) : io_(io), options_(options) {}

static std::vector<tcp::endpoint> endpointsOf(asio::io_context& io, const Target& target) {
  boost::system::error_code error;
  const asio::ip::address address = asio::ip::make_address(target.host, error);
  if (!error) return {tcp::endpoint(address, target.port)};
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(target.host, std::to_string(target.port), error);
  if (error) throw ClientError("Cannot resolve host " + target.host + ": " + error.message());
  return {results.begin(), results.end()};
}

void Connection::connect(const Target& target) {
  peer_ = target.host + ":" + std::to_string(target.port);
  const std::vector<tcp::endpoint> endpoints = endpointsOf(io_, target);
  boost::system::error_code error;
  OwnedSocket socket = connectWithin(endpoints, options_.connectTimeout, error);
  if (error == boost::beast::error::timeout) throw ClientError("No connection to " + peer_ + " in time");
  if (error) throw ClientError("Cannot connect to " + peer_ + ": " + error.message());
  tcp_.emplace(io_);
  // Released only once assigned: a failed assignment leaves the descriptor to `socket` to close.
  tcp_->socket().assign(socket.protocol(), socket.fd(), error);
  if (error) throw ClientError("Cannot set up the connection to " + peer_ + ": " + error.message());
  socket.release();
  // The head and body go out in one write; small replies must not wait for a delayed acknowledgement either.
  tcp_->socket().set_option(tcp::no_delay(true), error);
  if (error) throw ClientError("Cannot set up the connection to " + peer_ + ": " + error.message());
}

void Connection::handshake(asio::ssl::context& context, const Target& target) {
  tls_.emplace(*tcp_, context);
  prepareTlsConnection(tls_->native_handle(), options_.trust, target.host);
  tcp_->expires_after(options_.readTimeout);
  const Completion done = runUntilDone(
      io_, [&](auto handler) { tls_->async_handshake(asio::ssl::stream_base::client, handler); });
  if (done.error) throw ClientError(tlsFailure(done.error));
}

std::string Connection::tlsFailure(const boost::system::error_code& error) {
  if (error == boost::beast::error::timeout) return "No TLS handshake with " + peer_ + " in time";
  std::string text = "TLS handshake with " + peer_ + " failed: " + error.message();
  const long verification = SSL_get_verify_result(tls_->native_handle());
  if (verification != X509_V_OK)
    text += std::string(" (") + X509_verify_cert_error_string(verification) + ")";
  return text;
}

void Connection::write(std::string_view head, std::string_view body) {
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(body)};
  tcp_->expires_after(options_.readTimeout);
  const Completion written = runUntilDone(io_, [&](auto handler) {
    if (tls_) return asio::async_write(*tls_, buffers, handler);
    asio::async_write(*tcp_, buffers, handler);
  });
  if (!written.error) return;
  if (written.error == boost::beast::error::timeout) throw ClientError("Sending to " + peer_ + " timed out");
  // The peer had already given up the connection; an idempotent request may go again on a new one.
  if (written.error == asio::error::broken_pipe || written.error == asio::error::connection_reset) {
    throw UnansweredRequest("Connection to " + peer_ + " closed before the request was sent");
  }
  throw ClientError("Sending to " + peer_ + " failed: " + written.error.message());
}

Completion Connection::readSome(asio::mutable_buffer buffer) {
  tcp_->expires_after(options_.readTimeout);
  return runUntilDone(io_, [&](auto handler) {
    if (tls_) return tls_->async_read_some(buffer, handler);
    tcp_->async_read_some(buffer, handler);
  });
}

ClientReply Connection::exchange(std::string_view head, std::string_view body, bool bodiless,
                                 ReplyMemory& memory) {
  write(head, body);
  return readReply([this](asio::mutable_buffer buffer) { return readSome(buffer); }, bodiless, peer_, memory);
}

}  // namespace quorvane::platform::client
