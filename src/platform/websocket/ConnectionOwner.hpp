// What a WebSocket connection reports to the worker that runs it, always on that worker's thread.
#pragma once

#include "platform/websocket/OpeningRequest.hpp"

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>

namespace quorvane::platform::websocket {

class WebSocketConnection;

struct ConnectionLimits {
  // The whole opening request, up to and including its empty line.
  std::size_t openingRequestBytes = 8 * 1024;
  // From accept to the end of the opening request, and for a closing handshake to complete.
  std::chrono::milliseconds openingTimeout{60'000};
  // One message, its fragments joined; a larger one closes the connection with 1009.
  std::size_t messageBytes = 1024 * 1024;
};

class ConnectionOwner {
 public:
  virtual ~ConnectionOwner() = default;

  virtual const ConnectionLimits& limits() const = 0;
  // Whether the opening request may open a connection (beyond the protocol's own checks).
  virtual bool admits(const OpeningRequest& request) const = 0;
  virtual void opened(const std::shared_ptr<WebSocketConnection>& conn, const OpeningRequest& request) = 0;
  // One whole text message. A failure thrown here closes the connection with 1000.
  virtual void received(const std::shared_ptr<WebSocketConnection>& conn, std::string message) = 0;
  virtual void failed(WebSocketConnection& conn, std::exception_ptr failure) = 0;
  // Only for a connection that had been opened; called once.
  virtual void closed(const std::shared_ptr<WebSocketConnection>& conn, int code, const std::string& reason,
                      bool remote) = 0;
};

}  // namespace quorvane::platform::websocket
