// The floor exchanges are made the way the finder makes them: a new connection for each.
#include "support/DirectCapture.hpp"

#include "support/PidOptions.hpp"
#include "support/RdDocuments.hpp"
#include "support/Timing.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::bench {

std::vector<std::string> plainBridgeArguments(std::uint16_t bridgePort, std::uint16_t rdPort) {
  const std::string rd = std::to_string(rdPort);
  return {"--server.port=" + std::to_string(bridgePort), "--bridge.rd-service.initialport=" + rd,
          "--bridge.rd-service.maxport=" + rd, "--bridge.rd-service.base-url.secure=http://127.0.0.1"};
}

double timeDirectCapture(BareClient& client, std::uint16_t rdPort) {
  const auto start = Clock::now();
  const BareAnswer discovery = client.exchange(rdPort, {"RDSERVICE", "/"});
  const BareAnswer capture =
      client.exchange(rdPort, {"CAPTURE", std::string(testsupport::kCapturePath), std::string(kPidOptions)});
  const double milliseconds = millisecondsSince(start);
  if (discovery.status != 200 || capture.status != 200)
    throw std::runtime_error("the direct exchange failed");
  return milliseconds;
}

PairedMedians pairedMedians(int warmUp, int runs, const std::function<double()>& subject,
                            const std::function<double()>& floor) {
  std::vector<double> subjectRuns;
  std::vector<double> floorRuns;
  for (int run = 0; run < warmUp + runs; ++run) {
    const double measured = subject();
    const double bare = floor();
    if (run < warmUp) continue;
    subjectRuns.push_back(measured);
    floorRuns.push_back(bare);
  }
  return {median(subjectRuns), median(floorRuns)};
}

}  // namespace quorvane::bench
