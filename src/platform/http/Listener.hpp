// The listening sockets of the server and the accepting of connections, on the acceptor thread.
#pragma once

#include "platform/http/IoThreads.hpp"
#include "platform/http/SharedState.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane::platform::http {

// Accepts onto the I/O thread that holds the fewest connections. At the connection limit, counted over all of
// them, it stops accepting, so further peers wait in the backlog, until a connection closes. One acceptor
// dealing connections out rather than a listening socket per thread with SO_REUSEPORT: that option would let
// a second process of the same user bind the port too, so a busy port would no longer fail the start, and
// each socket would keep a backlog and a share of the limit of its own.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(boost::asio::io_context& acceptContext, IoThreads& ioThreads, SharedState& shared);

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
  // Frees a connection's slot; only a close at the limit wakes the acceptor thread. Any thread.
  void connectionClosed();

 private:
  void bindTo(const boost::asio::ip::tcp::endpoint& endpoint);
  void doAccept(std::size_t index);
  void onReadable(std::size_t index, boost::beast::error_code ec);
  void acceptOne(std::size_t index, boost::beast::error_code ec);
  void retryLater(std::size_t index, boost::beast::error_code ec);
  void resumePaused();

  boost::asio::io_context& acceptContext_;
  IoThreads& ioThreads_;
  SharedState& shared_;
  std::vector<boost::asio::ip::tcp::acceptor> acceptors_;
  // Acceptors that wait for a free slot or for the retry after a failed accept.
  std::vector<std::size_t> paused_;
  boost::asio::steady_timer retryTimer_;
  std::uint16_t port_ = 0;
  bool closed_ = false;
};

}  // namespace quorvane::platform::http
