// HTTP bridge: sequential captures posted to the running service, which scans and forwards to the simulated
// RD service over plain HTTP, beside the same discovery and capture made directly against the simulator.
#include "support/BareHttp.hpp"
#include "support/BridgeProcess.hpp"
#include "support/DirectCapture.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/PidOptions.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"
#include "support/Summary.hpp"
#include "support/Timing.hpp"

#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quorvane::bench;
namespace support = quorvane::testsupport;

constexpr int kWarmUpRuns = 10;
constexpr int kRuns = 200;
constexpr double kGoalRatio = 1.15;
const char* const kGoal = "<= 1.15x floor";
const char* const kMeasure = "bridge capture over HTTP";

const BareRequest kCapturePost{"POST", "/bridge/capture", std::string(kPidOptions)};

double timeBridge(KeepAliveConnection& page) {
  page.reopenIfClosed();
  const auto start = Clock::now();
  const BareAnswer answer = page.send(kCapturePost);
  const double milliseconds = millisecondsSince(start);
  if (answer.status != 200) {
    throw std::runtime_error("POST /bridge/capture answered " + std::to_string(answer.status) + " " +
                             answer.body.substr(0, 80));
  }
  return milliseconds;
}

void measure(std::uint16_t bridgePort, std::uint16_t rdPort) {
  KeepAliveConnection page(bridgePort);
  BareClient direct;
  const PairedMedians medians = pairedMedians(
      kWarmUpRuns, kRuns, [&] { return timeBridge(page); },
      [&] { return timeDirectCapture(direct, rdPort); });
  const double ratio = medians.subject / medians.floor;
  std::cout << "capture, median of " << kRuns << ": via bridge " << medians.subject << " ms, direct "
            << medians.floor << " ms\n";
  printSummary({kMeasure, withUnit(medians.subject, 3, "ms"), withUnit(medians.floor, 3, "ms"),
                ratioText(ratio), kGoal, verdictOf(ratio <= kGoalRatio), kPlainBridgeSetup});
}

}  // namespace

int main() {
  support::RdSimulator simulator;
  const std::uint16_t rdPort = simulator.listenHttp(support::Behaviour::ready());
  const std::uint16_t bridgePort = support::freeLoopbackPort();
  support::BridgeProcess bridge({.args = plainBridgeArguments(bridgePort, rdPort)});
  if (!bridge.started()) {
    printNotRun(kMeasure, kGoal, "the service did not start");
    return 1;
  }
  try {
    measure(bridgePort, rdPort);
  } catch (const std::exception& failure) {
    printNotRun(kMeasure, kGoal, failure.what());
  }
  bridge.stop(SIGTERM);
}
