// The least an HTTP client can do for one request: Beast over a plain or TLS connection, each wait bounded.
// It is the floor that the service's own client and bridge are set beside.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <cstdint>
#include <string>

namespace quorvane::bench {

struct BareRequest {
  std::string method;
  std::string target;
  std::string body{};
};

struct BareAnswer {
  unsigned status = 0;
  std::string body;
  // False when the server said it closes the connection after this answer.
  bool keepAlive = false;
};

// Every request goes to 127.0.0.1 with "Content-Type: text/xml" and its Content-Length; failures throw.
class BareClient {
 public:
  // One request on a new connection, closed after the answer.
  BareAnswer exchange(std::uint16_t port, const BareRequest& request);
  // The same over TLS, with a TLS context of its own and a full handshake; no certificate check.
  BareAnswer tlsExchange(std::uint16_t port, const BareRequest& request);

 private:
  boost::asio::io_context io_;
};

// One connection kept open across requests, as a page's browser keeps it.
class KeepAliveConnection {
 public:
  explicit KeepAliveConnection(std::uint16_t port);

  BareAnswer send(const BareRequest& request);
  // Opens a new connection when the last answer said the server closes this one.
  void reopenIfClosed();

 private:
  void open();

  std::uint16_t port_;
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  bool open_ = false;
};

}  // namespace quorvane::bench
