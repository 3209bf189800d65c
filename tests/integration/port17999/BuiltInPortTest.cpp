// The WebSocket listener on its built-in port, 127.0.0.1:17999. These tests share that one port, so they
// run one at a time and apart from every other program of the suite that might take it.
#include "../WebSocketBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/WebSocketClient.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace quorvane::testsupport {
namespace {

constexpr std::uint16_t kBuiltInPort = 17999;

// Opens a connection on the built-in port and has one request answered.
void expectServedOnTheBuiltInPort() {
  WebSocketClient client(kBuiltInPort);
  client.sendText("{}");
  EXPECT_THAT(client.next(kWait).text, ::testing::HasSubstr("Invalid request format"));
}

TEST(BuiltInWebSocketPort, RestartRightAfterClosingConnectionsBindsItAgain) {
  ASSERT_TRUE(RawSocket::connect("127.0.0.1", kBuiltInPort) == std::nullopt)
      << "another program holds 127.0.0.1:17999";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const WebSocketBridge bridge =
        startWebSocketBridge(freeLoopbackPort(), {{"TALVESSA_TEST_WEBSOCKET_PORT", ""}});
    ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
    // The connections the program closes itself leave the port's side in TIME_WAIT for the next round.
    for (int i = 0; i < 3; ++i) expectServedOnTheBuiltInPort();
    ASSERT_TRUE(bridge.process->stop(SIGTERM));
    EXPECT_EQ(bridge.process->process().output(OutputStream::Stderr), "");
  }
}

}  // namespace
}  // namespace quorvane::testsupport
