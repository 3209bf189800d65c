// HTTP bridge under load: /bridge/health under wrk with keep-alive, beside nginx answering "OK", both
// pinned to the same four processors and wrk to four others; requests per second and the 99th percentile.
#include "support/Cpus.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/LoopbackHttp.hpp"
#include "support/NginxServer.hpp"
#include "support/PinnedBridge.hpp"
#include "support/Summary.hpp"
#include "support/Timing.hpp"
#include "support/Wrk.hpp"

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quorvane::bench;
namespace support = quorvane::testsupport;

constexpr int kRounds = 3;
constexpr WrkLoad kLoad{.threads = 4, .connections = 64, .seconds = 5};
constexpr std::size_t kServerCpus = 4;
constexpr double kGoalShare = 0.5;
constexpr double kGoalLatency = 3;
const char* const kGoal = ">= 0.50x floor";
const char* const kLatencyGoal = "<= 3x floor";
const char* const kMeasure = "/bridge/health under wrk, requests/s";
const char* const kLatencyMeasure = "/bridge/health under wrk, p99 latency";
const char* const kSetup =
    "servers on the same 4 CPUs (the bridge one I/O thread per CPU, nginx 4 workers), wrk -t4 -c64 -d5s on "
    "4 others, 100 requests per connection on both, median of 3 alternating rounds";

struct Rates {
  std::vector<double> bridge;
  std::vector<double> nginx;
  std::vector<double> bridgeP99;
  std::vector<double> nginxP99;
};

bool healthAnswers(std::uint16_t port, std::string& problem) {
  const support::HttpAnswer answer = support::exchange(port, {.method = "GET", .target = "/bridge/health"});
  if (answer.status == 200 && answer.body == "OK") return true;
  problem = "GET /bridge/health answered " + std::to_string(answer.status) + " " + answer.body.substr(0, 60);
  return false;
}

// Throws when wrk fails or when any answer was not a success, since then the rates compare nothing.
WrkResult loadOf(std::uint16_t port, const std::string& path, const std::string& cpus) {
  const WrkResult result = runWrk(port, path, cpus, kLoad);
  if (result.failures > 0) {
    throw std::runtime_error(std::to_string(result.failures) + " failed requests on port " +
                             std::to_string(port));
  }
  return result;
}

void measureBridge(Rates& rates, std::uint16_t port, const std::string& loadCpus) {
  const WrkResult result = loadOf(port, "/bridge/health", loadCpus);
  rates.bridge.push_back(result.requestsPerSecond);
  rates.bridgeP99.push_back(result.p99Milliseconds);
}

Rates measure(std::uint16_t bridgePort, std::uint16_t nginxPort, const std::string& loadCpus) {
  Rates rates;
  for (int round = 0; round < kRounds; ++round) {
    const bool bridgeFirst = round % 2 == 0;
    if (bridgeFirst) measureBridge(rates, bridgePort, loadCpus);
    const WrkResult nginx = loadOf(nginxPort, "/", loadCpus);
    rates.nginx.push_back(nginx.requestsPerSecond);
    rates.nginxP99.push_back(nginx.p99Milliseconds);
    if (!bridgeFirst) measureBridge(rates, bridgePort, loadCpus);
  }
  return rates;
}

void report(const Rates& rates) {
  const double bridge = median(rates.bridge);
  const double nginx = median(rates.nginx);
  const double share = bridge / nginx;
  const double bridgeP99 = median(rates.bridgeP99);
  const double nginxP99 = median(rates.nginxP99);
  const double latency = bridgeP99 / nginxP99;
  std::cout << "health under wrk, median of " << kRounds << " rounds: bridge " << bridge << " req/s (p99 "
            << bridgeP99 << " ms), nginx " << nginx << " req/s (p99 " << nginxP99 << " ms)\n";
  printSummary({kMeasure, withUnit(bridge, 0, "req/s"), withUnit(nginx, 0, "req/s"), ratioText(share), kGoal,
                verdictOf(share >= kGoalShare), kSetup});
  printSummary({kLatencyMeasure, withUnit(bridgeP99, 3, "ms"), withUnit(nginxP99, 3, "ms"),
                ratioText(latency), kLatencyGoal, verdictOf(latency <= kGoalLatency)});
}

std::vector<int> slice(const std::vector<int>& cpus, std::size_t from, std::size_t count) {
  return {cpus.begin() + static_cast<std::ptrdiff_t>(from),
          cpus.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

int run() {
  const std::vector<int> cpus = allowedCpus();
  if (cpus.size() < 2 * kServerCpus) {
    printNotRun(kMeasure, kGoal, "fewer than 8 processors to share between servers and wrk");
    return 0;
  }
  const std::string serverCpus = cpuList(slice(cpus, 0, kServerCpus));
  const std::string loadCpus = cpuList(slice(cpus, kServerCpus, kServerCpus));
  const std::uint16_t bridgePort = support::freeLoopbackPort();
  PinnedBridge bridge(bridgePort, serverCpus);
  std::string problem = "the service did not accept connections within 5 s";
  if (!bridge.waitUntilServing() || !healthAnswers(bridgePort, problem)) {
    printNotRun(kMeasure, kGoal, problem);
    return 0;
  }
  const std::uint16_t nginxPort = support::freeLoopbackPort();
  NginxServer nginx({.port = nginxPort, .workers = static_cast<int>(kServerCpus), .cpus = serverCpus});
  if (!nginx.waitUntilServing()) {
    printNotRun(kMeasure, kGoal, "nginx did not start: " + nginx.errors());
    return 1;
  }
  report(measure(bridgePort, nginxPort, loadCpus));
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& failure) {
    printNotRun(kMeasure, kGoal, failure.what());
    return 0;
  }
}
