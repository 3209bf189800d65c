// HTTP bridge: sequential captures posted to the running service, which scans and forwards to the simulated
// RD service over plain HTTP, beside the same discovery and capture made directly against the simulator.
// What the bridge adds is set beside what one GET /bridge/health on a new connection costs, measured in
// the same rounds: the page's own exchange with the bridge is about that much. Over HTTPS, where the two
// handshakes dominate, the whole capture is set beside the direct one.
#include "support/BareHttp.hpp"
#include "support/BridgeProcess.hpp"
#include "support/Certificates.hpp"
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
constexpr double kGoalRatio = 1.5;
const char* const kGoal = "<= 1.5x floor";
const char* const kMeasure = "capture over HTTP, bridge - direct";
const char* const kSetup =
    "floor: GET /bridge/health on a new connection; secure base URL set to http, so the bridge makes just "
    "the two exchanges that the direct side makes";

constexpr double kTlsGoalRatio = 1.10;
const char* const kTlsGoal = "<= 1.10x floor";
const char* const kTlsMeasure = "capture over HTTPS, bridge / direct";
const char* const kTlsSetup = "the direct side makes a new TLS context per connection, as the bridge must";

const BareRequest kCapturePost{"POST", "/bridge/capture", std::string(kPidOptions)};
const BareRequest kHealth{"GET", "/bridge/health"};

// The secure base URL names plain HTTP too: the bridge's first attempt then is the very discovery that the
// direct side makes, instead of a TLS handshake the plain simulator port refuses.
std::vector<std::string> bridgeArguments(std::uint16_t bridgePort, std::uint16_t rdPort, bool tls) {
  const std::string rd = std::to_string(rdPort);
  std::vector<std::string> args{"--server.port=" + std::to_string(bridgePort),
                                "--bridge.rd-service.initialport=" + rd, "--bridge.rd-service.maxport=" + rd};
  if (!tls) args.push_back("--bridge.rd-service.base-url.secure=http://127.0.0.1");
  return args;
}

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

double timeDirect(BareClient& client, std::uint16_t rdPort, bool tls) {
  const auto exchange = [&](const BareRequest& request) {
    return tls ? client.tlsExchange(rdPort, request) : client.exchange(rdPort, request);
  };
  const auto start = Clock::now();
  const BareAnswer discovery = exchange({"RDSERVICE", "/"});
  const BareAnswer capture =
      exchange({"CAPTURE", std::string(support::kCapturePath), std::string(kPidOptions)});
  const double milliseconds = millisecondsSince(start);
  if (discovery.status != 200 || capture.status != 200)
    throw std::runtime_error("the direct exchange failed");
  return milliseconds;
}

double timeHealth(BareClient& client, std::uint16_t bridgePort) {
  const auto start = Clock::now();
  const BareAnswer answer = client.exchange(bridgePort, kHealth);
  const double milliseconds = millisecondsSince(start);
  if (answer.status != 200)
    throw std::runtime_error("GET /bridge/health answered " + std::to_string(answer.status));
  return milliseconds;
}

void measure(std::uint16_t bridgePort, std::uint16_t rdPort) {
  KeepAliveConnection page(bridgePort);
  BareClient direct;
  std::vector<double> bridgeRuns;
  std::vector<double> directRuns;
  std::vector<double> healthRuns;
  for (int run = 0; run < kWarmUpRuns + kRuns; ++run) {
    const double viaBridge = timeBridge(page);
    const double bare = timeDirect(direct, rdPort, false);
    const double health = timeHealth(direct, bridgePort);
    if (run < kWarmUpRuns) continue;
    bridgeRuns.push_back(viaBridge);
    directRuns.push_back(bare);
    healthRuns.push_back(health);
  }
  const double viaBridge = median(bridgeRuns);
  const double bare = median(directRuns);
  const double health = median(healthRuns);
  const double added = viaBridge - bare;
  const double ratio = added / health;
  std::cout << "capture, median of " << kRuns << ": via bridge " << viaBridge << " ms, direct " << bare
            << " ms, health on a new connection " << health << " ms\n";
  printSummary({kMeasure, withUnit(added, 3, "ms"), withUnit(health, 3, "ms"), ratioText(ratio), kGoal,
                verdictOf(ratio <= kGoalRatio), kSetup});
}

void measureTls(std::uint16_t bridgePort, std::uint16_t rdPort) {
  KeepAliveConnection page(bridgePort);
  BareClient direct;
  std::vector<double> bridgeRuns;
  std::vector<double> directRuns;
  for (int run = 0; run < kWarmUpRuns + kRuns; ++run) {
    const double viaBridge = timeBridge(page);
    const double bare = timeDirect(direct, rdPort, true);
    if (run < kWarmUpRuns) continue;
    bridgeRuns.push_back(viaBridge);
    directRuns.push_back(bare);
  }
  const double viaBridge = median(bridgeRuns);
  const double bare = median(directRuns);
  const double ratio = viaBridge / bare;
  std::cout << "capture over HTTPS, median of " << kRuns << ": via bridge " << viaBridge << " ms, direct "
            << bare << " ms\n";
  printSummary({kTlsMeasure, withUnit(viaBridge, 3, "ms"), withUnit(bare, 3, "ms"), ratioText(ratio),
                kTlsGoal, verdictOf(ratio <= kTlsGoalRatio), kTlsSetup});
}

// One bridge against one simulated port, plain or TLS; false when the bridge did not start.
template <class Measure>
bool runAgainst(support::RdSimulator& simulator, bool tls, const char* measure, const char* goal,
                Measure measureWith) {
  const std::uint16_t rdPort =
      tls ? simulator.listenHttps(support::Behaviour::ready(), support::makeCertificate())
          : simulator.listenHttp(support::Behaviour::ready());
  const std::uint16_t bridgePort = support::freeLoopbackPort();
  support::BridgeProcess bridge({.args = bridgeArguments(bridgePort, rdPort, tls)});
  if (!bridge.started()) {
    printNotRun(measure, goal, "the service did not start");
    return false;
  }
  try {
    measureWith(bridgePort, rdPort);
  } catch (const std::exception& failure) {
    printNotRun(measure, goal, failure.what());
  }
  bridge.stop(SIGTERM);
  return true;
}

}  // namespace

int main() {
  support::RdSimulator simulator;
  const bool plain = runAgainst(simulator, false, kMeasure, kGoal, measure);
  const bool tls = runAgainst(simulator, true, kTlsMeasure, kTlsGoal, measureTls);
  return plain && tls ? 0 : 1;
}
