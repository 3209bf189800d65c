// The WebSocket server as a facility of its own, for what the running program cannot show.
#include "platform/websocket/WebSocketServer.hpp"

#include "support/FreeLoopbackPort.hpp"
#include "support/WebSocketClient.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace quorvane::platform::websocket {
namespace {

using testsupport::WebSocketEvent;

// Fails on every message it is given, and reports the failures it hears of.
class FailingServer : public WebSocketServer {
 public:
  explicit FailingServer(std::uint16_t port) : WebSocketServer({.address = "127.0.0.1", .port = port}) {}

  std::promise<std::string> reported;

 protected:
  void onMessage(const std::shared_ptr<WebSocketConnection>&, std::string message) override {
    throw std::runtime_error("cannot handle " + message);
  }
  void onError(WebSocketConnection* conn, std::exception_ptr failure) override {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      reported.set_value(std::string(conn != nullptr ? "connection: " : "listener: ") + e.what());
    }
  }
};

// Never destroyed: a started server lives as long as the process.
FailingServer& startedServer(std::uint16_t port) {
  auto* server = new FailingServer(port);
  server->start();
  return *server;
}

TEST(WebSocketServer, SecondStartIsRefusedWithAnIllegalStateError) {
  FailingServer& server = startedServer(testsupport::freeLoopbackPort());
  EXPECT_THROW(server.start(), std::logic_error);
}

TEST(WebSocketServer, FaultWhileHandlingAMessageClosesTheConnectionWith1000AndIsReported) {
  const std::uint16_t port = testsupport::freeLoopbackPort();
  FailingServer& server = startedServer(port);
  std::future<std::string> reported = server.reported.get_future();
  testsupport::WebSocketClient client(port);
  client.sendText("this");
  const WebSocketEvent event = client.next();
  EXPECT_EQ(event.kind, WebSocketEvent::Kind::Closed);
  EXPECT_EQ(event.closeCode, 1000);
  ASSERT_EQ(reported.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reported.get(), "connection: cannot handle this");
}

}  // namespace
}  // namespace quorvane::platform::websocket
