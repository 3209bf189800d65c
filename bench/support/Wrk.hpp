// One run of wrk against a loopback port, pinned to given processors, and the figures it reports.
#pragma once

#include <cstdint>
#include <string>

namespace quorvane::bench {

struct WrkLoad {
  int threads = 2;
  int connections = 32;
  int seconds = 5;
};

struct WrkResult {
  double requestsPerSecond = 0;
  // The 99th percentile of the request latencies.
  double p99Milliseconds = 0;
  // Non-2xx answers plus socket errors; a fair comparison needs none.
  long failures = 0;
};

// Throws, with wrk's own words, when it did not end in time, failed or printed no rate.
WrkResult runWrk(std::uint16_t port, const std::string& path, const std::string& cpus, const WrkLoad& load);

}  // namespace quorvane::bench
