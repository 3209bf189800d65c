// The capture request body that the capture benchmarks send: a page's PID-options document, one finger.
#pragma once

#include <string_view>

namespace quorvane::bench {

inline constexpr std::string_view kPidOptions =
    R"(<?xml version="1.0"?><PidOptions ver="1.0"><Opts fCount="1" fType="2" iCount="0" pCount="0")"
    R"( format="0" pidVer="2.0" timeout="20000" posh="UNKNOWN" env="P"/></PidOptions>)";

}  // namespace quorvane::bench
