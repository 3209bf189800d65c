// A WebSocket client on loopback for tests: opens a connection, sends messages and waits, bounded, for
// what the server sends back. It answers the server's pings, as a browser does.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

struct WebSocketEvent {
  enum class Kind { Text, Closed, Silent };
  Kind kind = Kind::Silent;
  std::string text;
  // For Closed: the code of the server's close frame, or 1006 when the connection ended without one.
  int closeCode = 0;
};

class WebSocketClient {
 public:
  // Opens ws://127.0.0.1:`port` + `target`, retrying the connect for a few seconds while the listener comes
  // up; throws when the handshake fails.
  explicit WebSocketClient(std::uint16_t port, std::string target = "/",
                           std::vector<std::pair<std::string, std::string>> headers = {});
  ~WebSocketClient();

  void sendText(std::string_view text);
  void sendBinary(std::string_view bytes);
  // The next text message or the end of the connection, whichever comes first within `timeout`.
  WebSocketEvent next(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Ends the TCP connection without a closing handshake.
  void drop();

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::testsupport
