// Finder, nothing listening: a whole scan of 21 loopback ports (42 refused attempts, each with a client of
// its own) beside 42 bare refused connects to the same ports in the same order.
#include "model/RdServiceInfo.hpp"
#include "service/impl/RDFinderServiceImpl.hpp"
#include "support/FreePortRange.hpp"
#include "support/LoopbackConnect.hpp"
#include "support/Summary.hpp"
#include "support/Timing.hpp"

#include <iostream>
#include <vector>

namespace {

using namespace quorvane::bench;
using quorvane::service::impl::RDFinderServiceImpl;

constexpr int kPorts = 21;
constexpr int kWarmUpRuns = 20;
constexpr int kRuns = 500;
constexpr double kGoalMilliseconds = 3;
const char* const kGoal = "< 3 ms";
const char* const kMeasure = "finder scan, 42 refused attempts";

RDFinderServiceImpl finderFor(std::uint16_t firstPort) {
  RDFinderServiceImpl finder;
  finder.setRdSecureBaseURL("https://127.0.0.1");
  finder.setRdUnsecureBaseURL("http://127.0.0.1");
  finder.setInitialPortNumber(firstPort);
  finder.setMaxPortNumber(firstPort + kPorts - 1);
  finder.setMaxIteration(20);
  return finder;
}

double timeScan(RDFinderServiceImpl& finder, bool& foundOne) {
  const auto start = Clock::now();
  foundOne = finder.scanRdServices().isReady() || foundOne;
  return millisecondsSince(start);
}

// Two connects per port, as the scan makes one HTTPS and one plain attempt on each.
double timeFloor(std::uint16_t firstPort, bool& connectedOnce) {
  const auto start = Clock::now();
  for (int port = firstPort; port < firstPort + kPorts; ++port) {
    connectedOnce = connectsTo(static_cast<std::uint16_t>(port)) || connectedOnce;
    connectedOnce = connectsTo(static_cast<std::uint16_t>(port)) || connectedOnce;
  }
  return millisecondsSince(start);
}

}  // namespace

int main() {
  const std::uint16_t firstPort = freePortRange(kPorts);
  RDFinderServiceImpl finder = finderFor(firstPort);
  std::vector<double> scans;
  std::vector<double> floors;
  bool reached = false;
  for (int run = 0; run < kWarmUpRuns + kRuns; ++run) {
    const double scan = timeScan(finder, reached);
    const double floor = timeFloor(firstPort, reached);
    if (run < kWarmUpRuns) continue;
    scans.push_back(scan);
    floors.push_back(floor);
  }
  if (reached) {
    printNotRun(kMeasure, kGoal, "something began listening on the port range during the run");
    return 0;
  }
  const double scan = median(scans);
  const double floor = median(floors);
  std::cout << "refused scan of ports " << firstPort << "-" << firstPort + kPorts - 1 << ", median of "
            << kRuns << ": scan " << scan << " ms, 42 bare connects " << floor << " ms\n";
  printSummary({kMeasure, withUnit(scan, 3, "ms"), withUnit(floor, 3, "ms"), ratioText(scan / floor), kGoal,
                verdictOf(scan < kGoalMilliseconds)});
}
