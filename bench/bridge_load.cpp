// The running service beyond single requests: 200 captures at once against an RD service that takes 1 s
// for each, which must all be answered close to that second, and the processor time it uses while idle.
#include "support/BareHttp.hpp"
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/PidOptions.hpp"
#include "support/ProcessCpu.hpp"
#include "support/RdSimulator.hpp"
#include "support/Summary.hpp"
#include "support/Timing.hpp"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvane::bench;
namespace support = quorvane::testsupport;

constexpr int kCaptures = 200;
constexpr auto kCaptureTime = std::chrono::milliseconds(1000);
constexpr double kGoalMilliseconds = 1200;
const char* const kMeasure = "200 concurrent 1 s captures, slowest";
const char* const kGoal = "<= 1200 ms";
const char* const kSetup = "each on a new connection; floor: the RD service's own 1 s";

constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr auto kIdleSpan = std::chrono::seconds(3);
const char* const kIdleMeasure = "processor time while idle for 3 s";
const char* const kIdleGoal = "0 ms";

std::vector<std::string> bridgeArguments(std::uint16_t bridgePort, std::uint16_t rdPort) {
  const std::string rd = std::to_string(rdPort);
  return {"--server.port=" + std::to_string(bridgePort), "--bridge.rd-service.initialport=" + rd,
          "--bridge.rd-service.maxport=" + rd, "--bridge.rd-service.base-url.secure=http://127.0.0.1"};
}

// Milliseconds from the common start to the answer; a failed capture counts as never answered.
double captureOnce(std::uint16_t bridgePort, std::latch& ready, Clock::time_point& start) {
  BareClient client;
  ready.arrive_and_wait();
  try {
    const BareAnswer answer =
        client.exchange(bridgePort, {"POST", "/bridge/capture", std::string(kPidOptions)});
    if (answer.status != 200) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  return millisecondsSince(start);
}

void measureConcurrent(std::uint16_t bridgePort) {
  std::vector<double> times(kCaptures);
  std::latch ready(kCaptures + 1);
  Clock::time_point start;
  std::vector<std::thread> pages;
  for (int i = 0; i < kCaptures; ++i) {
    pages.emplace_back(
        [&, i] { times[static_cast<std::size_t>(i)] = captureOnce(bridgePort, ready, start); });
  }
  start = Clock::now();
  ready.arrive_and_wait();
  for (std::thread& page : pages) page.join();
  const long failed = std::count(times.begin(), times.end(), -1.0);
  if (failed > 0)
    return printNotRun(kMeasure, kGoal, std::to_string(failed) + " captures were not answered 200");
  const double slowest = *std::max_element(times.begin(), times.end());
  const double floor = static_cast<double>(kCaptureTime.count());
  std::cout << "200 concurrent captures: slowest " << slowest << " ms\n";
  printSummary({kMeasure, withUnit(slowest, 0, "ms"), withUnit(floor, 0, "ms"), ratioText(slowest / floor),
                kGoal, verdictOf(slowest <= kGoalMilliseconds), kSetup});
}

void measureIdle(pid_t pid) {
  std::this_thread::sleep_for(kSettle);
  const std::optional<double> before = cpuMillisecondsOf(pid);
  std::this_thread::sleep_for(kIdleSpan);
  const std::optional<double> after = cpuMillisecondsOf(pid);
  if (!before || !after) return printNotRun(kIdleMeasure, kIdleGoal, "the process's times could not be read");
  const double used = *after - *before;
  printSummary({kIdleMeasure, withUnit(used, 0, "ms"), "-", "-", kIdleGoal, verdictOf(used == 0),
                "after the captures; the kernel counts in clock ticks of 10 ms"});
}

}  // namespace

int main() {
  support::RdSimulator simulator;
  support::Reply capture = support::Reply::capture();
  capture.delay = kCaptureTime;
  const std::uint16_t rdPort =
      simulator.listenHttp(support::Behaviour::rdService(support::Reply::discovery(), capture));
  const std::uint16_t bridgePort = support::freeLoopbackPort();
  support::BridgeProcess bridge({.args = bridgeArguments(bridgePort, rdPort)});
  if (!bridge.started()) {
    printNotRun(kMeasure, kGoal, "the service did not start");
    return 1;
  }
  measureConcurrent(bridgePort);
  measureIdle(bridge.process().pid());
  bridge.stop(SIGTERM);
}
