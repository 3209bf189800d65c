// The floor of a bridge capture: the discovery and the capture made directly against the RD service, and
// the alternating runs that compare a bridge with it.
#pragma once

#include "support/BareHttp.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::bench {

// The service's arguments for `bridgePort` and the one RD service port `rdPort`, with the secure base URL
// naming plain HTTP too: the bridge's first attempt then is the very discovery that the direct side makes,
// instead of a TLS handshake the plain simulator port refuses.
std::vector<std::string> plainBridgeArguments(std::uint16_t bridgePort, std::uint16_t rdPort);
inline constexpr const char* kPlainBridgeSetup =
    "secure base URL set to http, so the bridge makes just the two exchanges the floor makes";

// Milliseconds for one plain-HTTP discovery and capture against `rdPort`; throws when either fails.
double timeDirectCapture(BareClient& client, std::uint16_t rdPort);

struct PairedMedians {
  double subject = 0;
  double floor = 0;
};

// Runs `subject` and then `floor`, `warmUp + runs` times over, and returns the medians of the last `runs`
// of each, so that both see the same state of the machine.
PairedMedians pairedMedians(int warmUp, int runs, const std::function<double()>& subject,
                            const std::function<double()>& floor);

}  // namespace quorvane::bench
