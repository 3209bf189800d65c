// Binding and accepting. Readiness is awaited first and the accept made only when a slot is free, so the
// connection limit holds exactly across all listening sockets.
#include "platform/http/Listener.hpp"

#include "platform/http/Connection.hpp"
#include "platform/log/Logger.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <chrono>
#include <string>

namespace quorvane::platform::http {
namespace asio = boost::asio;
using asio::ip::tcp;
namespace {

// A failing accept (out of file descriptors, say) stays failing for a while; retrying at once would spin.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

const log::Logger& logger() {
  static const log::Logger instance("quorvane.platform.http.Listener");
  return instance;
}

bool isIpv6Missing(const boost::system::error_code& ec) {
  return ec == boost::system::errc::address_family_not_supported ||
         ec == boost::system::errc::address_not_available ||
         ec == boost::system::errc::protocol_not_supported;
}

// No peer waits any more.
bool isDrained(const boost::system::error_code& ec) {
  return ec == asio::error::would_block || ec == asio::error::try_again;
}

}  // namespace

Listener::Listener(asio::io_context& acceptContext, IoThreads& ioThreads, SharedState& shared)
    : acceptContext_(acceptContext), ioThreads_(ioThreads), shared_(shared), retryTimer_(acceptContext) {}

void Listener::open() {
  port_ = shared_.options.port;
  if (shared_.options.address) return bindTo({asio::ip::make_address(*shared_.options.address), port_});
  bindTo({asio::ip::address_v4::loopback(), port_});
  // With port 0 the system chose one; ::1 listens on the same.
  port_ = acceptors_.front().local_endpoint().port();
  try {
    bindTo({asio::ip::address_v6::loopback(), port_});
  } catch (const boost::system::system_error& e) {
    if (!isIpv6Missing(e.code())) throw;
  }
}

void Listener::bindTo(const tcp::endpoint& endpoint) {
  tcp::acceptor acceptor(acceptContext_);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(shared_.options.acceptBacklog);
  acceptor.non_blocking(true);
  port_ = acceptor.local_endpoint().port();
  acceptors_.push_back(std::move(acceptor));
}

void Listener::run() {
  for (std::size_t index = 0; index < acceptors_.size(); ++index) doAccept(index);
}

void Listener::close() {
  closed_ = true;
  retryTimer_.cancel();
  for (tcp::acceptor& acceptor : acceptors_) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
  }
}

// Below the limit no acceptor waits for a slot. A close that races with the acceptor's check still wakes
// it: the check saw the limit, so this close is the one that left it, and its wake-up runs after the check.
void Listener::connectionClosed() {
  if (shared_.openConnections.fetch_sub(1) != shared_.options.maxConnections) return;
  asio::post(acceptContext_, [self = shared_from_this()] { self->resumePaused(); });
}

void Listener::doAccept(std::size_t index) {
  acceptors_[index].async_wait(
      tcp::acceptor::wait_read,
      boost::beast::bind_front_handler(&Listener::onReadable, shared_from_this(), index));
}

void Listener::onReadable(std::size_t index, boost::beast::error_code ec) {
  try {
    acceptOne(index, ec);
  } catch (...) {
    // Out of memory, say: nothing has armed this socket's next wait, so it is armed again after the delay.
    logger().error("Accepting a connection failed", std::current_exception());
    retryLater(index, {});
  }
}

void Listener::acceptOne(std::size_t index, boost::beast::error_code ec) {
  if (ec == asio::error::operation_aborted || closed_) return;
  if (ec) return retryLater(index, ec);
  // Takes every peer that waits now, so a burst of connections costs one wake-up rather than one each.
  for (;;) {
    if (shared_.openConnections >= shared_.options.maxConnections) return paused_.push_back(index);
    // The turn passes only to a connection that was accepted, so the last try that finds none costs none.
    const std::size_t thread = ioThreads_.leastLoaded();
    Connection::Socket socket(ioThreads_.context(thread));
    acceptors_[index].accept(socket, ec);
    if (ec == asio::error::connection_aborted) continue;
    if (isDrained(ec)) return doAccept(index);
    if (ec) return retryLater(index, ec);
    // A peer that already reset makes this fail; its connection then fails on the first read.
    socket.set_option(tcp::no_delay(true), ec);
    // Counted once it exists, since only its end gives the slot back.
    const auto connection = std::make_shared<Connection>(std::move(socket), shared_, shared_from_this(),
                                                         ioThreads_.admit(thread));
    ++shared_.openConnections;
    shared_.acceptedConnections.fetch_add(1, std::memory_order_relaxed);
    connection->start();
  }
}

void Listener::retryLater(std::size_t index, boost::beast::error_code ec) {
  if (ec) logger().warn("Accepting a connection failed: " + ec.message());
  paused_.push_back(index);
  retryTimer_.expires_after(kAcceptRetryDelay);
  retryTimer_.async_wait([self = shared_from_this()](boost::beast::error_code waitError) {
    if (!waitError) self->resumePaused();
  });
}

void Listener::resumePaused() {
  if (closed_) return;
  for (std::size_t index : std::exchange(paused_, {})) doAccept(index);
}

}  // namespace quorvane::platform::http
