// Bare sockets, each wait bounded by a time-out through poll(): the connect of every connection, and the
// reads and writes of the plain-HTTP connections, which need no I/O context at all. Connecting comes before
// any I/O object exists, so a refused port costs one socket and none of the reactor's epoll, event and timer
// descriptors; a TLS connection's I/O context takes the socket over only once it is connected.
#pragma once

#include "platform/client/Completion.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <chrono>
#include <vector>

namespace quorvane::platform::client {

// A non-blocking socket descriptor, closed with the object unless released.
class OwnedSocket {
 public:
  OwnedSocket() = default;
  OwnedSocket(int fd, boost::asio::ip::tcp protocol) : fd_(fd), protocol_(protocol) {}
  ~OwnedSocket();
  OwnedSocket(OwnedSocket&& other) noexcept;
  OwnedSocket& operator=(OwnedSocket&& other) noexcept;

  int fd() const { return fd_; }
  boost::asio::ip::tcp protocol() const { return protocol_; }
  int release();

 private:
  int fd_ = -1;
  boost::asio::ip::tcp protocol_ = boost::asio::ip::tcp::v4();
};

// Tries the endpoints in order until one accepts, all within `timeout`. On failure the socket is empty and
// `error` holds the last endpoint's error, or boost::beast::error::timeout once the time is up.
OwnedSocket connectWithin(const std::vector<boost::asio::ip::tcp::endpoint>& endpoints,
                          std::chrono::milliseconds timeout, boost::system::error_code& error);

// Writes all of both buffers; boost::beast::error::timeout when that takes longer than `timeout`.
Completion writeAll(int fd, std::array<boost::asio::const_buffer, 2> buffers,
                    std::chrono::milliseconds timeout);

// Reads what is there, waiting at most `timeout` for the first byte; boost::asio::error::eof at the end of
// the peer's stream, boost::beast::error::timeout when nothing came in time.
Completion readSome(int fd, boost::asio::mutable_buffer buffer, std::chrono::milliseconds timeout);

}  // namespace quorvane::platform::client
