// WebSocket bridge: sequential captures sent as text messages on one open connection to the running
// service, which scans and forwards to the simulated RD service over plain HTTP, beside the same discovery
// and capture made directly against the simulator.
#include "support/BareHttp.hpp"
#include "support/BridgeProcess.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/PidOptions.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"
#include "support/Summary.hpp"
#include "support/Timing.hpp"
#include "support/WebSocketClient.hpp"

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
constexpr double kGoalRatio = 1.10;
const char* const kGoal = "<= 1.10x floor";
const char* const kMeasure = "bridge capture over WebSocket";
const char* const kSetup =
    "secure base URL set to http, so the bridge makes just the two exchanges the floor makes";

std::string captureMessage() {
  std::string message = R"({"txnId":"bench","pidXml":")";
  for (const char c : std::string_view(kPidOptions))
    message += c == '"' ? std::string("\\\"") : std::string(1, c);
  return message + "\"}";
}

std::vector<std::string> bridgeArguments(std::uint16_t bridgePort, std::uint16_t rdPort) {
  const std::string rd = std::to_string(rdPort);
  return {"--server.port=" + std::to_string(bridgePort), "--bridge.rd-service.initialport=" + rd,
          "--bridge.rd-service.maxport=" + rd, "--bridge.rd-service.base-url.secure=http://127.0.0.1"};
}

double timeBridge(support::WebSocketClient& page, const std::string& message) {
  const auto start = Clock::now();
  page.sendText(message);
  const support::WebSocketEvent reply = page.next();
  const double milliseconds = millisecondsSince(start);
  if (reply.kind != support::WebSocketEvent::Kind::Text || !reply.text.starts_with(R"({"status":200,)")) {
    throw std::runtime_error("the capture over WebSocket failed: " + reply.text.substr(0, 120));
  }
  return milliseconds;
}

double timeDirect(BareClient& client, std::uint16_t rdPort) {
  const auto start = Clock::now();
  const BareAnswer discovery = client.exchange(rdPort, {"RDSERVICE", "/"});
  const BareAnswer capture =
      client.exchange(rdPort, {"CAPTURE", std::string(support::kCapturePath), std::string(kPidOptions)});
  const double milliseconds = millisecondsSince(start);
  if (discovery.status != 200 || capture.status != 200)
    throw std::runtime_error("the direct exchange failed");
  return milliseconds;
}

void measure(std::uint16_t webSocketPort, std::uint16_t rdPort) {
  support::WebSocketClient page(webSocketPort);
  BareClient direct;
  const std::string message = captureMessage();
  std::vector<double> bridgeRuns;
  std::vector<double> directRuns;
  for (int run = 0; run < kWarmUpRuns + kRuns; ++run) {
    const double viaBridge = timeBridge(page, message);
    const double bare = timeDirect(direct, rdPort);
    if (run < kWarmUpRuns) continue;
    bridgeRuns.push_back(viaBridge);
    directRuns.push_back(bare);
  }
  const double viaBridge = median(bridgeRuns);
  const double bare = median(directRuns);
  const double ratio = viaBridge / bare;
  std::cout << "capture, median of " << kRuns << ": via WebSocket " << viaBridge << " ms, direct " << bare
            << " ms\n";
  printSummary({kMeasure, withUnit(viaBridge, 3, "ms"), withUnit(bare, 3, "ms"), ratioText(ratio), kGoal,
                verdictOf(ratio <= kGoalRatio), kSetup});
}

}  // namespace

int main() {
  support::RdSimulator simulator;
  const std::uint16_t rdPort = simulator.listenHttp(support::Behaviour::ready());
  support::BridgeProcess bridge({.args = bridgeArguments(support::freeLoopbackPort(), rdPort)});
  if (!bridge.started()) {
    printNotRun(kMeasure, kGoal, "the service did not start");
    return 1;
  }
  try {
    measure(bridge.webSocketPort(), rdPort);
  } catch (const std::exception& failure) {
    printNotRun(kMeasure, kGoal, failure.what());
  }
  bridge.stop(SIGTERM);
}
