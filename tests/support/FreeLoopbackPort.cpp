// Asks the system for an unused loopback port. The program listens on ::1 beside 127.0.0.1 on the same port,
// so a port that another process holds on ::1 alone would fail its start, or answer for it.
#include "support/FreeLoopbackPort.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>

#include <stdexcept>

namespace quorvane::testsupport {
namespace {

namespace asio = boost::asio;

constexpr int kAttempts = 100;

// Whether ::1 has `port` free too; a machine without IPv6 has nothing there to collide with.
bool freeOnIpv6Loopback(asio::io_context& io, std::uint16_t port) {
  asio::ip::tcp::acceptor acceptor(io);
  boost::system::error_code error;
  acceptor.open(asio::ip::tcp::v6(), error);
  if (error) return true;
  acceptor.set_option(asio::ip::v6_only(true), error);
  acceptor.bind({asio::ip::address_v6::loopback(), port}, error);
  return error != asio::error::address_in_use;
}

}  // namespace

std::uint16_t freeLoopbackPort() {
  asio::io_context io;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Held while ::1 is tried, so the system cannot hand the port to anyone else meanwhile.
    asio::ip::tcp::acceptor ipv4(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    const std::uint16_t port = ipv4.local_endpoint().port();
    if (freeOnIpv6Loopback(io, port)) return port;
  }
  throw std::runtime_error("no loopback port is free on both 127.0.0.1 and ::1");
}

}  // namespace quorvane::testsupport
