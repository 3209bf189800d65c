// Bare TCP connects to 127.0.0.1, the least any client pays: one socket, one connect, one close.
#pragma once

#include <chrono>
#include <cstdint>

namespace quorvane::bench {

// True when a connection was made (and closed again at once); false when it was refused.
bool connectsTo(std::uint16_t port);

// Tries to connect every 0.2 ms until one succeeds or timeout passes; true when one succeeded.
bool waitUntilAccepting(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace quorvane::bench
