// WebSocket bridge: sequential captures sent as text messages on one open connection to the running
// service, which scans and forwards to the simulated RD service over plain HTTP, beside the same discovery
// and capture made directly against the simulator.
#include "support/BridgeProcess.hpp"
#include "support/DirectCapture.hpp"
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

std::string captureMessage() {
  std::string message = R"({"txnId":"bench","pidXml":")";
  for (const char c : std::string_view(kPidOptions))
    message += c == '"' ? std::string("\\\"") : std::string(1, c);
  return message + "\"}";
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

void measure(std::uint16_t webSocketPort, std::uint16_t rdPort) {
  support::WebSocketClient page(webSocketPort);
  BareClient direct;
  const std::string message = captureMessage();
  const PairedMedians medians = pairedMedians(
      kWarmUpRuns, kRuns, [&] { return timeBridge(page, message); },
      [&] { return timeDirectCapture(direct, rdPort); });
  const double ratio = medians.subject / medians.floor;
  std::cout << "capture, median of " << kRuns << ": via WebSocket " << medians.subject << " ms, direct "
            << medians.floor << " ms\n";
  printSummary({kMeasure, withUnit(medians.subject, 3, "ms"), withUnit(medians.floor, 3, "ms"),
                ratioText(ratio), kGoal, verdictOf(ratio <= kGoalRatio), kPlainBridgeSetup});
}

}  // namespace

int main() {
  support::RdSimulator simulator;
  const std::uint16_t rdPort = simulator.listenHttp(support::Behaviour::ready());
  support::BridgeProcess bridge({.args = plainBridgeArguments(support::freeLoopbackPort(), rdPort)});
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
