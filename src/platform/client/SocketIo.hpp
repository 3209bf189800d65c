// Waits on bare non-blocking sockets bounded by a time-out, each ending in a Completion: the connect of
// every connection, the reads and writes of the plain-HTTP ones, and the readiness a TLS connection waits
// for. No I/O context is involved, so a request costs none of a reactor's epoll, event and timer
// descriptors.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

namespace quorvane::platform::client {

struct Completion {
  boost::system::error_code error;
  std::size_t bytes = 0;  // for reads and writes
};

// A non-blocking socket descriptor, closed with the object.
class OwnedSocket {
 public:
  OwnedSocket() = default;
  explicit OwnedSocket(int fd) : fd_(fd) {}
  ~OwnedSocket();
  OwnedSocket(OwnedSocket&& other) noexcept;
  OwnedSocket& operator=(OwnedSocket&& other) noexcept;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// True for the errors of a non-blocking call that is to be made again once the socket is ready.
bool mustWait(int error);

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT) or `deadline` passes, then
// boost::beast::error::timeout.
boost::system::error_code awaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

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
