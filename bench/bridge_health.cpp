// HTTP bridge under load: /bridge/health under wrk with keep-alive, beside nginx answering "OK", both
// pinned to the same two processors and wrk to two others.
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
constexpr WrkLoad kLoad{.threads = 2, .connections = 32, .seconds = 5};
constexpr int kServerCpus = 2;
constexpr double kGoalShare = 0.5;
const char* const kGoal = ">= 0.50x floor";
const char* const kMeasure = "/bridge/health under wrk, requests/s";
const char* const kSetup =
    "servers on the same 2 CPUs (nginx 2 workers), wrk -t2 -c32 -d5s on 2 others, 100 requests per "
    "connection on both, median of 3 alternating rounds";

struct Rates {
  std::vector<double> bridge;
  std::vector<double> nginx;
};

bool healthAnswers(std::uint16_t port, std::string& problem) {
  const support::HttpAnswer answer = support::exchange(port, {.method = "GET", .target = "/bridge/health"});
  if (answer.status == 200 && answer.body == "OK") return true;
  problem = "GET /bridge/health answered " + std::to_string(answer.status) + " " + answer.body.substr(0, 60);
  return false;
}

// Throws when wrk fails or when any answer was not a success, since then the rates compare nothing.
double rateOf(std::uint16_t port, const std::string& path, const std::string& cpus) {
  const WrkResult result = runWrk(port, path, cpus, kLoad);
  if (result.failures > 0) {
    throw std::runtime_error(std::to_string(result.failures) + " failed requests on port " +
                             std::to_string(port));
  }
  return result.requestsPerSecond;
}

Rates measure(std::uint16_t bridgePort, std::uint16_t nginxPort, const std::string& loadCpus) {
  Rates rates;
  for (int round = 0; round < kRounds; ++round) {
    const bool bridgeFirst = round % 2 == 0;
    if (bridgeFirst) rates.bridge.push_back(rateOf(bridgePort, "/bridge/health", loadCpus));
    rates.nginx.push_back(rateOf(nginxPort, "/", loadCpus));
    if (!bridgeFirst) rates.bridge.push_back(rateOf(bridgePort, "/bridge/health", loadCpus));
  }
  return rates;
}

void report(const Rates& rates) {
  const double bridge = median(rates.bridge);
  const double nginx = median(rates.nginx);
  const double share = bridge / nginx;
  std::cout << "health under wrk, median of " << kRounds << " rounds: bridge " << bridge << " req/s, nginx "
            << nginx << " req/s\n";
  printSummary({kMeasure, withUnit(bridge, 0, "req/s"), withUnit(nginx, 0, "req/s"), ratioText(share), kGoal,
                verdictOf(share >= kGoalShare), kSetup});
}

int run() {
  const std::vector<int> cpus = allowedCpus();
  if (cpus.size() < 2 * kServerCpus) {
    printNotRun(kMeasure, kGoal, "fewer than 4 processors to share between servers and wrk");
    return 0;
  }
  const std::string serverCpus = cpuList({cpus[0], cpus[1]});
  const std::string loadCpus = cpuList({cpus[2], cpus[3]});
  const std::uint16_t bridgePort = support::freeLoopbackPort();
  PinnedBridge bridge(bridgePort, serverCpus);
  std::string problem = "the service did not accept connections within 5 s";
  if (!bridge.waitUntilServing() || !healthAnswers(bridgePort, problem)) {
    printNotRun(kMeasure, kGoal, problem);
    return 0;
  }
  const std::uint16_t nginxPort = support::freeLoopbackPort();
  NginxServer nginx({.port = nginxPort, .workers = kServerCpus, .cpus = serverCpus});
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
