// The same error codes as the asynchronous streams give, so the reply reader and the write's failure
// texts need not know which kind of connection they are on.
#include "platform/client/SocketIo.hpp"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace quorvane::platform::client {
namespace {

using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

boost::system::error_code lastError() { return {errno, boost::system::system_category()}; }

// The outcome of a connect that the kernel could not finish at once.
boost::system::error_code awaitConnect(int fd, Clock::time_point deadline) {
  if (const auto error = awaitReady(fd, POLLOUT, deadline)) return error;
  int status = 0;
  socklen_t size = sizeof status;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) < 0) return lastError();
  return {status, boost::system::system_category()};
}

OwnedSocket connectTo(const tcp::endpoint& endpoint, Clock::time_point deadline,
                      boost::system::error_code& error) {
  const int fd =
      ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = lastError();
    return {};
  }
  OwnedSocket socket(fd);
  if (::connect(fd, endpoint.data(), endpoint.size()) == 0) return socket;
  // An interrupted connect goes on in the background, just as one that is in progress.
  error = errno == EINPROGRESS || errno == EINTR ? awaitConnect(fd, deadline) : lastError();
  if (error) return {};
  return socket;
}

}  // namespace

// The deadline is re-read after every wake-up, so a signal cannot stretch it.
boost::system::error_code awaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return boost::beast::error::timeout;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<decltype(left)>(left, INT_MAX)));
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return lastError();
  }
}

bool mustWait(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

OwnedSocket::~OwnedSocket() {
  if (fd_ >= 0) ::close(fd_);
}

OwnedSocket::OwnedSocket(OwnedSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OwnedSocket& OwnedSocket::operator=(OwnedSocket&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  return *this;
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

Completion writeAll(int fd, std::array<boost::asio::const_buffer, 2> buffers,
                    std::chrono::milliseconds timeout) {
  std::array<iovec, 2> pieces{};
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    pieces[i] = {const_cast<void*>(buffers[i].data()), buffers[i].size()};
  }
  std::size_t first = 0;
  std::size_t written = 0;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (first < pieces.size()) {
    if (pieces[first].iov_len == 0) {
      ++first;
      continue;
    }
    msghdr message{};
    message.msg_iov = &pieces[first];
    message.msg_iovlen = pieces.size() - first;
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0 && !mustWait(errno)) return {lastError(), written};
    if (sent < 0) {
      if (const auto error = awaitReady(fd, POLLOUT, deadline)) return {error, written};
      continue;
    }
    written += static_cast<std::size_t>(sent);
    for (std::size_t left = static_cast<std::size_t>(sent); left > 0;) {
      const std::size_t taken = std::min(left, pieces[first].iov_len);
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + taken;
      pieces[first].iov_len -= taken;
      left -= taken;
      if (pieces[first].iov_len == 0) ++first;
    }
  }
  return {{}, written};
}

Completion readSome(int fd, boost::asio::mutable_buffer buffer, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (got > 0) return {{}, static_cast<std::size_t>(got)};
    if (got == 0) return {boost::asio::error::eof};
    if (!mustWait(errno)) return {lastError()};
    if (const auto error = awaitReady(fd, POLLIN, deadline)) return {error};
  }
}

}  // namespace quorvane::platform::client
