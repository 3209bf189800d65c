// Clocks and number format of the started line.
#pragma once

#include <chrono>
#include <string>

namespace quorvane::platform::core {

// The moment the process began (taken while the program's statics are initialised, before main).
std::chrono::steady_clock::time_point processStart();

// Milliseconds as seconds with at least one digit after the point and no trailing zeros: 1.5, 2.0, 1.234.
std::string formatSeconds(std::chrono::milliseconds elapsed);

}  // namespace quorvane::platform::core
