// Start-up and raw connections shared by the WebSocket tests.
#include "WebSocketBridge.hpp"

#include "WebBridge.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace quorvane::testsupport {

// Builds on startWebBridge() and adds what WebSocket tests need: the listener's port, a raw
// connection to it, and the opening handshake as plain text. The port is read from the process
// before ownership moves into the result. The listener may come up late, so connecting retries.
WebSocketBridge startWebSocketBridge(std::uint16_t rdPort,
                                     std::vector<std::pair<std::string, std::string>> environment,
                                     const std::vector<std::string>& origins) {
  WebBridge web = startWebBridge(rdPort, origins, {}, std::move(environment));
  const std::uint16_t port = web.process->webSocketPort();
  return {web.port, port, std::move(web.process)};
}

RawSocket rawConnection(std::uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (std::optional<RawSocket> socket = RawSocket::connect("127.0.0.1", port)) return std::move(*socket);
    // The deadline is checked only after a failed attempt, so at least one attempt is made; pauses
    // of 20 ms separate the tries.
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no WebSocket listener");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// No lines at all give just the request line and the blank line that ends the head.
std::string openingRequest(const std::vector<std::string>& lines, std::string_view requestLine) {
  std::string request = std::string(requestLine) + "\r\n";
  for (const std::string& line : lines) request += line + "\r\n";
  return request + "\r\n";
}

RawSocket openedRawConnection(std::uint16_t port) {
  RawSocket socket = rawConnection(port);
  socket.send(openingRequest({"Host: 127.0.0.1", "Upgrade: websocket", "Connection: Upgrade",
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version: 13"}));
  const std::string answer = socket.readUntil("\r\n\r\n", kWait);
  // This check does not stop the function, so the socket is returned even when the upgrade was
  // refused.
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 101 ")) << answer;
  return socket;
}

}  // namespace quorvane::testsupport
