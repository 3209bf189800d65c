// Clocks and number format of the started line.
#pragma once

#include <chrono>
#include <string>

namespace quorvane::platform::core {

// How long the process has run, counted from the start time the kernel records for it, so that the time the
// dynamic loader spent before the program's own code ran is included.
std::chrono::milliseconds processRunningFor();

// Milliseconds as seconds with at least one digit after the point and no trailing zeros: 1.5, 2.0, 1.234.
std::string formatSeconds(std::chrono::milliseconds elapsed);

}  // namespace quorvane::platform::core
