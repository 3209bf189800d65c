// The date form of HTTP fields (RFC 9110 section 5.6.7, IMF-fixdate), as the Date field carries it.
#pragma once

#include <chrono>
#include <string>

namespace quorvane::platform::text {

// "Sun, 06 Nov 1994 08:49:37 GMT": English names and UTC whatever the locale and the time zone.
std::string httpDate(std::chrono::system_clock::time_point time);

}  // namespace quorvane::platform::text
