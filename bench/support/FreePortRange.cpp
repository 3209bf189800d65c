// Finds free port runs by binding each port once, since nothing else tells whether a port is taken.
#include "support/FreePortRange.hpp"

#include "support/FreeLoopbackPort.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::bench {

static constexpr int kLowestPort = 20000;
static constexpr int kTries = 200;

static bool isFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

static bool allFree(int first, int count) {
  for (int port = first; port < first + count; ++port) {
    if (!isFree(port)) return false;
  }
  return true;
}

std::uint16_t freePortRange(int count) {
  const int highestFirst = testsupport::firstEphemeralPort() - count;
  if (highestFirst < kLowestPort) throw std::runtime_error("no room below the ephemeral port range");
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> first(kLowestPort, highestFirst);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int candidate = first(random);
    if (allFree(candidate, count)) return static_cast<std::uint16_t>(candidate);
  }
  throw std::runtime_error("no run of free loopback ports found");
}

}  // namespace quorvane::bench
