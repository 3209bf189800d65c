// How many log lines of each level were written since the start, for meters.
#pragma once

#include "platform/log/Level.hpp"

#include <cstdint>

namespace quorvane::platform::log {

// Lines written at `level` (lines a logger's level suppresses are not counted). Any thread.
std::uint64_t eventCount(Level level);

// Counts one line; the logger calls it for every line it writes.
void countEvent(Level level);

}  // namespace quorvane::platform::log
