// Connecting comes before any I/O object exists, so a refused port costs one socket and none of the reactor's
// epoll, event and timer descriptors; the I/O context takes the socket over only once it is connected.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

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

}  // namespace quorvane::platform::client
