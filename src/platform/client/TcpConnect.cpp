// poll() rather than the reactor: the wait is for one descriptor on the calling thread, and the deadline
// is re-read after every wake-up, so a signal cannot stretch it.
#include "platform/client/TcpConnect.hpp"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace quorvane::platform::client {

using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

OwnedSocket::~OwnedSocket() {
  if (fd_ >= 0) ::close(fd_);
}

OwnedSocket::OwnedSocket(OwnedSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), protocol_(other.protocol_) {}

OwnedSocket& OwnedSocket::operator=(OwnedSocket&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  protocol_ = other.protocol_;
  return *this;
}

int OwnedSocket::release() { return std::exchange(fd_, -1); }

static boost::system::error_code lastError() { return {errno, boost::system::system_category()}; }

static int pollTimeout(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// The outcome of a connect that the kernel could not finish at once.
static boost::system::error_code awaitConnect(int fd, Clock::time_point deadline) {
  for (;;) {
    const int timeout = pollTimeout(deadline);
    if (timeout == 0) return boost::beast::error::timeout;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready < 0 && errno != EINTR) return lastError();
    if (ready <= 0) continue;
    int status = 0;
    socklen_t size = sizeof status;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) < 0) return lastError();
    return {status, boost::system::system_category()};
  }
}

static OwnedSocket connectTo(const tcp::endpoint& endpoint, Clock::time_point deadline,
                             boost::system::error_code& error) {
  const int fd =
      ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = lastError();
    return {};
  }
  OwnedSocket socket(fd, endpoint.protocol());
  if (::connect(fd, endpoint.data(), endpoint.size()) == 0) return socket;
  // An interrupted connect goes on in the background, just as one that is in progress.
  error = errno == EINPROGRESS || errno == EINTR ? awaitConnect(fd, deadline) : lastError();
  if (error) return {};
  return socket;
}

OwnedSocket connectWithin(const std::vector<tcp::endpoint>& endpoints, std::chrono::milliseconds timeout,
                          boost::system::error_code& error) {
  const Clock::time_point deadline = Clock::now() + timeout;
  error = boost::asio::error::not_found;
  for (const tcp::endpoint& endpoint : endpoints) {
    error = {};
    OwnedSocket socket = connectTo(endpoint, deadline, error);
    if (!error) return socket;
    if (error == boost::beast::error::timeout) return {};
  }
  return {};
}

}  // namespace quorvane::platform::client
