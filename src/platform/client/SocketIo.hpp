// Waits bounded by a time-out, each ending in a Completion: an operation on a private I/O context, and on
// bare sockets the connect of every connection and the reads and writes of the plain-HTTP connections, which
// need no I/O context at all. Connecting comes before any I/O object exists, so a refused port costs one
// socket and none of the reactor's epoll, event and timer descriptors; a TLS connection's I/O context takes
// the socket over only once it is connected.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane::platform::client {

struct Completion {
  boost::system::error_code error;
  std::size_t bytes = 0;  // for reads and writes
};

// Turns one asynchronous operation on a private I/O context into a call that returns when it has completed,
// so the deadlines of the stream's timer bound every wait of a request made on the calling thread. `start` is
// called with a completion handler and starts the operation on an I/O object of `io`.
template <class Start>
Completion runUntilDone(boost::asio::io_context& io, Start&& start) {
  std::optional<Completion> done;
  std::forward<Start>(start)([&done](boost::system::error_code error, auto... result) {
    done = Completion{error};
    if constexpr ((std::is_integral_v<decltype(result)> && ...) && sizeof...(result) == 1) {
      done->bytes = (static_cast<std::size_t>(result), ...);
    }
  });
  io.restart();
  // Cancelled timers of earlier operations may complete first; they are run and passed over.
  while (!done && io.run_one() > 0) {
  }
  return done.value_or(Completion{boost::asio::error::operation_aborted});
}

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
