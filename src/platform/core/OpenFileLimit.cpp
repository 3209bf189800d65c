// A desktop session commonly starts programs with a soft limit of 1024 open files under a far higher hard
// one; the soft limit is the process's own to raise up to the hard one, without any privilege.
#include "platform/core/OpenFileLimit.hpp"

#include "platform/log/Logger.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace quorvane::platform::core {
namespace {

// Listening sockets, the client connections of up to 200 workers and 5 WebSocket captures, each I/O
// context's epoll, event and timer descriptors, standard streams: well below this.
constexpr std::size_t kMargin = 1024;

const log::Logger& logger() {
  static const log::Logger instance("quorvane.platform.core.OpenFileLimit");
  return instance;
}

}  // namespace

std::size_t openFilesNeeded(std::size_t httpConnections) { return 2 * httpConnections + kMargin; }

void raiseOpenFileLimit(std::size_t needed) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(needed);
  if (limit.rlim_cur >= wanted) return;
  const rlim_t reachable = std::min(wanted, limit.rlim_max);
  limit.rlim_cur = reachable;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return logger().warn("The open-file limit could not be raised to " + std::to_string(reachable) + ": " +
                         std::strerror(errno));
  }
  if (reachable == wanted) return;
  logger().warn("The hard open-file limit of " + std::to_string(limit.rlim_max) + " is below the " +
                std::to_string(needed) + " open files the connection limits need; fewer connections fit");
}

}  // namespace quorvane::platform::core
