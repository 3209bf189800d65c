// The WebSocket server as a facility of its own, for what the running program cannot show.
#include "platform/websocket/WebSocketServer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::platform::websocket {
namespace {

class SilentServer : public WebSocketServer {
 public:
  SilentServer() : WebSocketServer({.address = "127.0.0.1", .port = 0}) {}

 protected:
  void onMessage(const std::shared_ptr<WebSocketConnection>&, std::string) override {}
};

TEST(WebSocketServer, SecondStartIsRefusedWithAnIllegalStateError) {
  // Never destroyed: a started server lives as long as the process.
  auto* server = new SilentServer();
  server->start();
  EXPECT_THROW(server->start(), std::logic_error);
}

}  // namespace
}  // namespace quorvane::platform::websocket
