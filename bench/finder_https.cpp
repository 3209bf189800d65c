// Finder over TLS: one HTTPS discovery and one HTTPS capture against the simulated RD service, through the
// finder, beside the same two connections, handshakes and exchanges made by a bare Beast client.
#include "model/ForwardResult.hpp"
#include "model/RdServiceInfo.hpp"
#include "service/impl/RDFinderServiceImpl.hpp"
#include "support/BareHttp.hpp"
#include "support/Certificates.hpp"
#include "support/PidOptions.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"
#include "support/Summary.hpp"
#include "support/Timing.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace quorvane::bench;
namespace support = quorvane::testsupport;
using quorvane::service::impl::RDFinderServiceImpl;

constexpr int kWarmUpRuns = 10;
constexpr int kRuns = 200;
constexpr double kGoalRatio = 1.3;
const char* const kGoal = "<= 1.3x floor";
const char* const kMeasure = "finder HTTPS discovery + capture";
const char* const kSetup =
    "the floor also makes a new TLS context per connection, as the finder must; RSA 2048 certificate";

RDFinderServiceImpl finderFor(std::uint16_t port) {
  RDFinderServiceImpl finder;
  finder.setRdSecureBaseURL("https://127.0.0.1");
  finder.setRdUnsecureBaseURL("http://127.0.0.1");
  finder.setInitialPortNumber(port);
  finder.setMaxPortNumber(port);
  finder.setMaxIteration(20);
  return finder;
}

// Throws when the simulator was not found ready or the capture did not come back whole.
double timeFinder(RDFinderServiceImpl& finder) {
  const auto start = Clock::now();
  const auto found = finder.scanRdServices();
  if (!found.isReady() || !found.getCapturePath())
    throw std::runtime_error("the scan found no ready service");
  const auto result = finder.forwardCapture(*found.getCapturePath(), std::string(kPidOptions), "text/xml");
  const double milliseconds = millisecondsSince(start);
  if (result.getStatus() != 200) throw std::runtime_error("the capture failed");
  return milliseconds;
}

double timeFloor(BareClient& client, std::uint16_t port) {
  const auto start = Clock::now();
  const auto discovery = client.tlsExchange(port, {"RDSERVICE", "/"});
  const auto capture =
      client.tlsExchange(port, {"CAPTURE", std::string(support::kCapturePath), std::string(kPidOptions)});
  const double milliseconds = millisecondsSince(start);
  if (discovery.status != 200 || capture.status != 200) throw std::runtime_error("the bare exchange failed");
  return milliseconds;
}

}  // namespace

int main() {
  support::RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttps(support::Behaviour::ready(), support::makeCertificate());
  RDFinderServiceImpl finder = finderFor(port);
  BareClient client;
  std::vector<double> finderRuns;
  std::vector<double> floorRuns;
  try {
    for (int run = 0; run < kWarmUpRuns + kRuns; ++run) {
      const double viaFinder = timeFinder(finder);
      const double bare = timeFloor(client, port);
      if (run < kWarmUpRuns) continue;
      finderRuns.push_back(viaFinder);
      floorRuns.push_back(bare);
    }
  } catch (const std::exception& failure) {
    printNotRun(kMeasure, kGoal, failure.what());
    return 0;
  }
  const double viaFinder = median(finderRuns);
  const double bare = median(floorRuns);
  const double ratio = viaFinder / bare;
  std::cout << "HTTPS discovery + capture, median of " << kRuns << ": finder " << viaFinder << " ms, bare "
            << bare << " ms\n";
  printSummary({kMeasure, withUnit(viaFinder, 3, "ms"), withUnit(bare, 3, "ms"), ratioText(ratio), kGoal,
                verdictOf(ratio <= kGoalRatio), kSetup});
}
