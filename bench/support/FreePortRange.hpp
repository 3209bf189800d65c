// A run of consecutive loopback ports with nothing bound to them, for scans that must be refused.
#pragma once

#include <cstdint>

namespace quorvane::bench {

// The first port of `count` consecutive free ports, all below the system's ephemeral range so that no
// outgoing connection can take one of them as its own source port (a connect to itself would succeed).
// Throws when none is found after a bounded number of tries.
std::uint16_t freePortRange(int count);

}  // namespace quorvane::bench
