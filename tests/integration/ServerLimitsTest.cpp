// The HTTP listener of the running program: where it listens, how long a connection lives, header limits.
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/LoopbackHttp.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

namespace quorvane::testsupport {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

bool accepts(const std::string& address, std::uint16_t port) {
  asio::io_context context;
  tcp::socket socket(context);
  boost::system::error_code ec;
  socket.connect({asio::ip::make_address(address), port}, ec);
  return !ec;
}

bool hasIpv6Loopback() {
  asio::io_context context;
  tcp::acceptor probe(context);
  boost::system::error_code ec;
  probe.open(tcp::v6(), ec);
  if (!ec) probe.bind({asio::ip::make_address("::1"), 0}, ec);
  return !ec;
}

TEST(ServerLimits, ListensOnLoopbackOnlyUnlessAnAddressIsConfigured) {
  const std::uint16_t port = freeLoopbackPort();
  {
    BridgeProcess bridge({.args = {"--server.port=" + std::to_string(port)}});
    ASSERT_TRUE(bridge.started()) << bridge.output();
    EXPECT_TRUE(accepts("127.0.0.1", port));
    if (hasIpv6Loopback()) {
      EXPECT_TRUE(accepts("::1", port));
    }
    // A wildcard listener would take this one too.
    EXPECT_FALSE(accepts("127.0.0.2", port));
  }
  BridgeProcess bridge({.args = {"--server.port=" + std::to_string(port), "--server.address=127.0.0.2"}});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  EXPECT_TRUE(accepts("127.0.0.2", port));
  EXPECT_FALSE(accepts("127.0.0.1", port));
}

TEST(ServerLimits, KeptAliveConnectionServesAHundredRequestsThenCloses) {
  const std::uint16_t port = freeLoopbackPort();
  BridgeProcess bridge({.args = {"--server.port=" + std::to_string(port)}});
  ASSERT_TRUE(bridge.started()) << bridge.output();

  asio::io_context context;
  tcp::socket socket(context);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  boost::beast::flat_buffer buffer;
  for (int i = 1; i <= 100; ++i) {
    http::request<http::empty_body> request(http::verb::get, "/no-such-page", 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    http::write(socket, request);
    http::response<http::string_body> answer;
    http::read(socket, buffer, answer);
    EXPECT_EQ(answer.keep_alive(), i < 100) << "request " << i;
  }
  char byte = 0;
  boost::system::error_code ec;
  socket.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_EQ(ec, asio::error::eof) << "the connection closes after the hundredth answer";
}

TEST(ServerLimits, RequestHeaderOverEightKilobytesGets431) {
  const std::uint16_t port = freeLoopbackPort();
  BridgeProcess bridge({.args = {"--server.port=" + std::to_string(port)}});
  ASSERT_TRUE(bridge.started()) << bridge.output();
  const HttpAnswer small = exchange(port, {.headers = {{"X-Filler", std::string(7000, 'a')}}});
  EXPECT_NE(small.status, 431);
  const HttpAnswer large = exchange(port, {.headers = {{"X-Filler", std::string(9000, 'a')}}});
  EXPECT_EQ(large.status, 431);
}

}  // namespace
}  // namespace quorvane::testsupport
