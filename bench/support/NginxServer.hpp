// nginx from the distribution as the floor of a tiny answer: a generated configuration in a temporary
// directory, run in the foreground as a child of this process, pinned to given processors.
#pragma once

#include "support/ProcessRunner.hpp"
#include "support/TempDirectory.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::bench {

struct NginxSetup {
  std::uint16_t port = 0;
  int workers = 1;
  std::string cpus;
  // Requests one connection may carry before nginx closes it.
  int keepAliveRequests = 100;
};

// Every path answers 200 "OK" as text/plain; nothing is logged but errors, into the temporary directory.
class NginxServer {
 public:
  explicit NginxServer(const NginxSetup& setup);
  // SIGTERM to the master's pid, which ends its workers, and a bounded wait.
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // True once the port accepts, waiting at most 5 s.
  bool waitUntilServing();
  std::string errors() const;

 private:
  NginxSetup setup_;
  TempDirectory directory_;
  std::unique_ptr<testsupport::ProcessRunner> process_;
};

}  // namespace quorvane::bench
