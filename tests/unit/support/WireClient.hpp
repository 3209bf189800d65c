// Minimal clients that talk to the simulator byte by byte, so its tests depend on nothing under test.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::testsupport {

using WireResponse = boost::beast::http::response<boost::beast::http::string_body>;

enum class Ending { Closed, Reset, StillOpen };

struct Received {
  std::string bytes;
  Ending ending = Ending::StillOpen;
};

class PlainClient {
 public:
  explicit PlainClient(std::uint16_t port);

  void send(std::string_view bytes);
  // One whole reply; the connection stays usable for the next request.
  WireResponse readReply();
  // Everything until the peer ends the connection, or until nothing has arrived for quiet.
  Received readToEnd(std::chrono::milliseconds quiet);

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::string pending_;
};

// Sends request over TLS on a fresh connection and reads one reply. The client accepts any certificate, key
// size and digest (security level 0, TLS 1.2 and the small curves allowed), so a refusal is the server's.
WireResponse tlsExchange(std::uint16_t port, std::string_view request);

// A request as a client writes it: method, target, headers in this order, then Content-Length and the body.
std::string requestText(std::string_view method, std::string_view target, std::string_view body = {},
                        std::string_view extraHeaders = {});

}  // namespace quorvane::testsupport
