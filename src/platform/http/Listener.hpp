// The listening sockets of the server and the accepting of connections, on the acceptor thread.
#pragma once

#include "platform/http/SharedState.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane::platform::http {

// Accepts onto the poller's context. At the connection limit it stops accepting, so further peers wait
// in the backlog, until a connection closes.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(boost::asio::io_context& acceptContext, boost::asio::io_context& pollerContext,
           SharedState& shared);

  // Binds and listens on the configured address, else on 127.0.0.1 and on ::1 where the machine has IPv6.
  // Throws boost::system::system_error for the first address that cannot be bound; a malformed address
  // throws too.
  void open();
  // The bound port, once open.
  std::uint16_t port() const { return port_; }

  // Starts accepting. Acceptor thread.
  void run();
  // Closes the listening sockets, so new peers are refused. Acceptor thread.
  void close();
  // Frees a connection's slot. Any thread.
  void connectionClosed();

 private:
  void bindTo(const boost::asio::ip::tcp::endpoint& endpoint);
  void doAccept(std::size_t index);
  void onReadable(std::size_t index, boost::beast::error_code ec);
  void acceptOne(std::size_t index, boost::beast::error_code ec);
  void retryLater(std::size_t index, boost::beast::error_code ec);
  void resumePaused();

  boost::asio::io_context& acceptContext_;
  boost::asio::io_context& pollerContext_;
  SharedState& shared_;
  std::vector<boost::asio::ip::tcp::acceptor> acceptors_;
  // Acceptors that wait for a free slot or for the retry after a failed accept.
  std::vector<std::size_t> paused_;
  boost::asio::steady_timer retryTimer_;
  std::size_t openConnections_ = 0;
  std::uint16_t port_ = 0;
  bool closed_ = false;
};

}  // namespace quorvane::platform::http
