// Blocking POSIX connects: a refused loopback connect returns at once, so no time-out is needed.
#include "support/LoopbackConnect.hpp"

#include "support/Timing.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quorvane::bench {

static constexpr auto kPollInterval = std::chrono::microseconds(200);

bool connectsTo(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool waitUntilAccepting(std::uint16_t port, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (connectsTo(port)) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

}  // namespace quorvane::bench
