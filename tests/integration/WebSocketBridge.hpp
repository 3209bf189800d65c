// The program started for WebSocket tests: its HTTP side on a free port, its WebSocket listener on another
// free port, scanning one RD service port.
#pragma once

#include "support/BridgeProcess.hpp"
#include "support/RawSocket.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

struct WebSocketBridge {
  std::uint16_t httpPort = 0;
  std::uint16_t port = 0;
  std::unique_ptr<BridgeProcess> process;
};

// `environment` is added to the program's; `origins` replace the built-in allowed-origin list when given.
WebSocketBridge startWebSocketBridge(std::uint16_t rdPort,
                                     std::vector<std::pair<std::string, std::string>> environment = {},
                                     const std::vector<std::string>& origins = {});

// A raw connection to the bridge's WebSocket port, waiting (bounded) for the listener to come up.
RawSocket rawConnection(std::uint16_t port);

// An opening request with the given extra header lines (each "Name: value").
std::string openingRequest(const std::vector<std::string>& lines,
                           std::string_view requestLine = "GET / HTTP/1.1");

// A raw connection that has completed the opening handshake.
RawSocket openedRawConnection(std::uint16_t port);

inline constexpr std::chrono::seconds kWait{20};

}  // namespace quorvane::testsupport
