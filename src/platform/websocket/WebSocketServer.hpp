// A WebSocket server bound to one address and port: a listener thread that accepts, one worker per processor
// that runs the connections pinned to it, and a checker that pings open connections and drops lost ones.
#pragma once

#include "platform/websocket/ConnectionOwner.hpp"
#include "platform/websocket/OpeningRequest.hpp"
#include "platform/websocket/WebSocketConnection.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::platform::websocket {

struct WebSocketServerOptions {
  std::string address;
  std::uint16_t port = 0;
  // How often open connections are pinged; one whose last pong is older than 1.5 times this is dropped.
  std::chrono::milliseconds checkInterval{60'000};
  ConnectionLimits limits{};
  // Decoding workers; 0 is one per processor.
  unsigned workers = 0;
};

// The server is never stopped: its threads and connections end with the process, so an instance must live
// as long as the process once started.
class WebSocketServer {
 public:
  explicit WebSocketServer(WebSocketServerOptions options);
  virtual ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // Opens and runs the listener on a new thread and returns at once, without waiting for the bind. Throws
  // std::logic_error when called a second time.
  void start();

 protected:
  // The events; each runs on the thread that meets it. A failure thrown from onMessage closes that
  // connection with 1000.
  virtual void onOpen(WebSocketConnection& conn, const OpeningRequest& handshake);
  virtual void onClose(WebSocketConnection& conn, int code, const std::string& reason, bool remote);
  virtual void onMessage(const std::shared_ptr<WebSocketConnection>& conn, std::string message) = 0;
  // `conn` is null for a failure of the listener itself.
  virtual void onError(WebSocketConnection* conn, std::exception_ptr failure);
  virtual void onStart();
  // Whether a page of `origin` (absent: no "Origin" header) may open a connection.
  virtual bool admitsOrigin(const std::optional<std::string>& origin) const;

 private:
  class Worker;
  class Listener;
  friend class Worker;
  friend class Listener;

  WebSocketServerOptions options_;
  std::atomic<bool> started_{false};
  std::shared_ptr<Listener> listener_;
};

}  // namespace quorvane::platform::websocket
