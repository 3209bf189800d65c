// Hands out ports below the system's ephemeral range: the system never gives those to a listener bound to
// port 0 or to an outgoing connection, which the load tests make by the thousand, so a port handed out stays
// free until the program binds it. Each process walks the range from its own offset, so tests that run side
// by side do not try the same ports in the same order. The program listens on ::1 beside 127.0.0.1 on the
// same port, so a port must be free on both.
#include "support/FreeLoopbackPort.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace quorvane::testsupport {
namespace {

namespace asio = boost::asio;

constexpr int kLowestPort = 20000;
constexpr int kAttempts = 500;

// Whether the port can be bound on `address`; a machine without IPv6 has nothing on ::1 to collide with.
bool freeOn(asio::io_context& io, const asio::ip::address& address, std::uint16_t port) {
  asio::ip::tcp::acceptor acceptor(io);
  boost::system::error_code error;
  acceptor.open(address.is_v4() ? asio::ip::tcp::v4() : asio::ip::tcp::v6(), error);
  if (error) return address.is_v6();
  if (address.is_v6()) acceptor.set_option(asio::ip::v6_only(true), error);
  acceptor.bind({address, port}, error);
  return !error;
}

}  // namespace

int firstEphemeralPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 32768;
  range >> low;
  return low;
}

std::uint16_t freeLoopbackPort() {
  static const int span = firstEphemeralPort() - kLowestPort;
  static std::atomic<unsigned> next{static_cast<unsigned>(getpid()) * 7919u};
  if (span <= 0) throw std::runtime_error("the ephemeral port range leaves no ports below it");
  asio::io_context io;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto port =
        static_cast<std::uint16_t>(kLowestPort + next.fetch_add(1) % static_cast<unsigned>(span));
    if (freeOn(io, asio::ip::address_v4::loopback(), port) &&
        freeOn(io, asio::ip::address_v6::loopback(), port))
      return port;
  }
  throw std::runtime_error("no loopback port below the ephemeral range is free on both 127.0.0.1 and ::1");
}

}  // namespace quorvane::testsupport
