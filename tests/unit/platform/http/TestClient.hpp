// A blocking HTTP client over a real loopback socket, for driving the server byte by byte in tests.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <string>
#include <string_view>

namespace quorvane::platform::http::testing {

using Answer = boost::beast::http::response<boost::beast::http::string_body>;

// Every wait ends after this long, so a server that fails to answer fails the test instead of hanging it.
inline constexpr std::chrono::seconds kClientDeadline{10};

class TestClient {
 public:
  // Connects; throws boost::system::system_error when the connection is refused.
  explicit TestClient(const boost::asio::ip::tcp::endpoint& server);

  void send(std::string_view bytes);
  // The next answer; throws when none arrives in time or the connection ends first. For an answer to
  // HEAD, the parser must not wait for the announced body.
  Answer read(bool toHead = false);
  // True when the server ends the connection (end of stream or reset) before sending another byte.
  bool closedByServer();

  boost::asio::ip::tcp::endpoint localEndpoint() const;

 private:
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
};

// A request in wire form with a Host field; `fields` are further "Name: value\r\n" lines.
std::string requestText(std::string_view method, std::string_view target, std::string_view fields = "",
                        std::string_view body = "");

// Sends one request on a new connection and reads its answer.
Answer exchange(const boost::asio::ip::tcp::endpoint& server, const std::string& request,
                bool toHead = false);

}  // namespace quorvane::platform::http::testing
