// taskset executes the service in place, so the pid the runner holds is the service's own.
#include "support/PinnedBridge.hpp"

#include "support/LoopbackConnect.hpp"

#include <csignal>

namespace quorvane::bench {

static constexpr auto kStartLimit = std::chrono::seconds(5);
static constexpr auto kStopLimit = std::chrono::seconds(40);

PinnedBridge::PinnedBridge(std::uint16_t port, const std::string& cpus, const std::vector<std::string>& args)
    : port_(port), directory_("talvessa-bench-bridge") {
  std::vector<std::string> command{"-c", cpus, TALVESSA_BINARY, "--server.port=" + std::to_string(port)};
  command.insert(command.end(), args.begin(), args.end());
  process_ = std::make_unique<testsupport::ProcessRunner>(testsupport::ProcessOptions{
      .program = "taskset", .args = std::move(command), .workingDirectory = directory_.path().string()});
}

PinnedBridge::~PinnedBridge() {
  process_->signal(SIGTERM);
  process_->waitForExit(kStopLimit);
}

bool PinnedBridge::waitUntilServing() { return waitUntilAccepting(port_, kStartLimit); }

}  // namespace quorvane::bench
