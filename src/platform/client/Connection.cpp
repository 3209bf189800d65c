// Names are resolved synchronously: getaddrinfo cannot be cancelled, so an asynchronous lookup would gain no
// deadline, and the RD service's addresses are literals that need no lookup at all.
#include "platform/client/Connection.hpp"

#include "platform/client/HttpClient.hpp"
#include "platform/client/ReplyReader.hpp"
#include "platform/client/SocketIo.hpp"
#include "platform/client/TlsContext.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace quorvane::platform::client {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Connection::Connection(const ClientOptions& options) : options_(options) {}

static std::vector<tcp::endpoint> endpointsOf(const Target& target) {
  boost::system::error_code error;
  const asio::ip::address address = asio::ip::make_address(target.host, error);
  if (!error) return {tcp::endpoint(address, target.port)};
  // A name needs a lookup, which only the rare configured host name asks for.
  asio::io_context io;
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(target.host, std::to_string(target.port), error);
  if (error) throw ClientError("Cannot resolve host " + target.host + ": " + error.message());
  return {results.begin(), results.end()};
}

void Connection::connect(const Target& target) {
  peer_ = target.host + ":" + std::to_string(target.port);
  const std::vector<tcp::endpoint> endpoints = endpointsOf(target);
  boost::system::error_code error;
  socket_ = connectWithin(endpoints, options_.connectTimeout, error);
  if (error == boost::beast::error::timeout) throw ClientError("No connection to " + peer_ + " in time");
  if (error) throw ClientError("Cannot connect to " + peer_ + ": " + error.message());
  // The head and body go out in one write; small replies must not wait for a delayed acknowledgement either.
  const int on = 1;
  if (::setsockopt(socket_.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    throw ClientError("Cannot set up the connection to " + peer_ + ": " +
                      boost::system::error_code(errno, boost::system::system_category()).message());
  }
}

void Connection::handshake(asio::ssl::context& context, const Target& target) {
  tls_.emplace(context.native_handle(), socket_.fd());
  prepareTlsConnection(tls_->native(), options_.trust, target.host);
  if (const auto error = tls_->handshake(options_.readTimeout)) throw ClientError(tlsFailure(error));
}

std::string Connection::tlsFailure(const boost::system::error_code& error) {
  if (error == boost::beast::error::timeout) return "No TLS handshake with " + peer_ + " in time";
  std::string text = "TLS handshake with " + peer_ + " failed: " + error.message();
  const long verification = SSL_get_verify_result(tls_->native());
  if (verification != X509_V_OK)
    text += std::string(" (") + X509_verify_cert_error_string(verification) + ")";
  return text;
}

void Connection::write(std::string_view head, std::string_view body) {
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(body)};
  const Completion written = tls_ ? tls_->writeAll(buffers, options_.readTimeout)
                                  : writeAll(socket_.fd(), buffers, options_.readTimeout);
  if (!written.error) return;
  if (written.error == boost::beast::error::timeout) throw ClientError("Sending to " + peer_ + " timed out");
  // The peer had already given up the connection; an idempotent request may go again on a new one.
  if (written.error == asio::error::broken_pipe || written.error == asio::error::connection_reset) {
    throw UnansweredRequest("Connection to " + peer_ + " closed before the request was sent");
  }
  throw ClientError("Sending to " + peer_ + " failed: " + written.error.message());
}

Completion Connection::readSome(asio::mutable_buffer buffer) {
  if (!tls_) return client::readSome(socket_.fd(), buffer, options_.readTimeout);
  return tls_->readSome(buffer, options_.readTimeout);
}

ClientReply Connection::exchange(std::string_view head, std::string_view body, bool bodiless,
                                 ReplyMemory& memory) {
  write(head, body);
  return readReply([this](asio::mutable_buffer buffer) { return readSome(buffer); }, bodiless, peer_, memory);
}

}  // namespace quorvane::platform::client
