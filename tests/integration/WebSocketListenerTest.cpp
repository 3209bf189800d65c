// The WebSocket listener's start and end in the running program: a port already taken, and open
// connections at shutdown.
#include "WebSocketBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/LoopbackHttp.hpp"
#include "support/WebSocketClient.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>

namespace quorvane::testsupport {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(WebSocketListener, PortAlreadyTakenGivesUpTheListenerAndTheHttpSideServesOn) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  const std::uint16_t port = taken.local_endpoint().port();
  // Kept out of the program, or it would hold the port itself after this test lets go of it.
  fcntl(taken.native_handle(), F_SETFD, FD_CLOEXEC);
  const WebSocketBridge bridge =
      startWebSocketBridge(freeLoopbackPort(), {{"TALVESSA_TEST_WEBSOCKET_PORT", std::to_string(port)}});
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  ProcessRunner& process = bridge.process->process();
  const std::optional<std::string> fatal = process.waitForLine("Shutdown due to fatal error", kWait);
  ASSERT_TRUE(fatal) << process.output();
  EXPECT_THAT(*fatal, HasSubstr(" ERROR "));
  // The thread name is cut to its last 15 characters.
  EXPECT_THAT(*fatal, HasSubstr("Selector-"));
  ASSERT_TRUE(process.waitForLine("WS error: ", kWait, OutputStream::Stderr));
  EXPECT_THAT(
      process.output(OutputStream::Stderr),
      StartsWith("WS error: Could not bind 127.0.0.1:" + std::to_string(port) + ": Address already in use"));
  EXPECT_EQ(linesWith(process.output(OutputStream::Stderr), "").size(), 1u);

  const HttpAnswer health = exchange(bridge.httpPort, {.target = "/bridge/health"});
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "OK");
  // Nothing retries: once the port is free again, still nothing of this program listens there.
  taken.close();
  EXPECT_FALSE(RawSocket::connect("127.0.0.1", port));
  EXPECT_FALSE(process.waitForExit(std::chrono::milliseconds(200)));
}

TEST(WebSocketListener, ShutdownCutsOpenConnectionsWithoutACloseFrameAndExitsWithItsStatus) {
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& [signal, expected] : cases) {
    SCOPED_TRACE(signal);
    const WebSocketBridge bridge = startWebSocketBridge(freeLoopbackPort());
    ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
    WebSocketClient client(bridge.port);
    client.sendText("{}");
    ASSERT_EQ(client.next(kWait).kind, WebSocketEvent::Kind::Text);
    const std::optional<ExitStatus> status = bridge.process->stop(signal);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, expected);
    const WebSocketEvent end = client.next(kWait);
    EXPECT_EQ(end.kind, WebSocketEvent::Kind::Closed);
    EXPECT_EQ(end.closeCode, 1006);
  }
}

}  // namespace
}  // namespace quorvane::testsupport
