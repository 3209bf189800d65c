// The built service as a process pinned to given processors, in an empty working directory of its own.
#pragma once

#include "support/ProcessRunner.hpp"
#include "support/TempDirectory.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::bench {

class PinnedBridge {
 public:
  // Starts the service on `port` under taskset with the given further arguments.
  PinnedBridge(std::uint16_t port, const std::string& cpus, const std::vector<std::string>& args = {});
  // SIGTERM to its pid and a bounded wait.
  ~PinnedBridge();
  PinnedBridge(const PinnedBridge&) = delete;
  PinnedBridge& operator=(const PinnedBridge&) = delete;

  // True once the port accepts, waiting at most 5 s.
  bool waitUntilServing();
  std::string output() const { return process_->output(); }

 private:
  std::uint16_t port_;
  TempDirectory directory_;
  std::unique_ptr<testsupport::ProcessRunner> process_;
};

}  // namespace quorvane::bench
