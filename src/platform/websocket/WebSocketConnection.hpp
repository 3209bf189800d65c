// One WebSocket connection: its opening handshake, its frames, its outgoing queue and its liveness.
#pragma once

#include "platform/websocket/ConnectionOwner.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

namespace quorvane::platform::websocket {

// The connection is no longer open; it carries no message of its own.
class NotConnectedError : public std::runtime_error {
 public:
  NotConnectedError() : std::runtime_error("") {}
};

// Everything but sendText and isOpen runs on the thread of the worker whose context owns the socket, so a
// connection's events never overlap and its state needs no lock.
class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
 public:
  using Clock = std::chrono::steady_clock;

  WebSocketConnection(boost::asio::ip::tcp::socket socket, ConnectionOwner& owner);

  // Queues `text` as one unfragmented text frame; the frames of two messages never interleave. Safe from any
  // thread. Throws NotConnectedError when the connection is not open.
  void sendText(std::string text);
  bool isOpen() const { return state_.load() == State::Open; }

  // Starts reading the opening request.
  void start();
  // Drops the connection without a close frame when its last pong is older than `limit`; pings it
  // otherwise.
  void checkAlive(Clock::time_point limit);
  // Closes an open connection with 1001 and `reason`, as the listener gives up.
  void goAway(std::string reason);

 private:
  enum class State { Connecting, Open, Closing, Closed };
  using Stream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket, false>;

  void onHead(boost::system::error_code ec, std::size_t length);
  void refuse();
  void drainRefused();
  void accept(const OpeningRequest& request, std::string_view early);
  void onAccepted(boost::system::error_code ec, const OpeningRequest& request);
  void read();
  void onRead(boost::system::error_code ec);
  void deliverText();
  void queue(std::string text);
  void writeNext();
  void closeWith(boost::beast::websocket::close_code code, std::string reason);
  void drop();
  void finish(int code, const std::string& reason, bool remote);

  Stream ws_;
  ConnectionOwner& owner_;
  boost::asio::steady_timer openingTimer_;
  std::string head_;
  boost::beast::flat_buffer message_;
  std::deque<std::string> outbox_;
  std::atomic<State> state_{State::Connecting};
  Clock::time_point lastPong_;
  bool pinging_ = false;
  bool finished_ = false;
};

}  // namespace quorvane::platform::websocket
