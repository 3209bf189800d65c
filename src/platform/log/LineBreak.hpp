// The console's line break, which console programs write differently on Windows.
#pragma once

#include <string_view>

namespace quorvane::platform::log {

#ifdef _WIN32
inline constexpr std::string_view kLineBreak = "\r\n";
#else
inline constexpr std::string_view kLineBreak = "\n";
#endif

}  // namespace quorvane::platform::log
