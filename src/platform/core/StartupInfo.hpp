// The texts of the normal start: the banner and the starting line with the process's particulars.
#pragma once

#include <string>

namespace quorvane::platform::core {

std::string startupBanner();

// "Starting <className> using <compiler> with PID <pid> (<executable> started by <user> in <directory>)".
std::string startingLine(const std::string& className);

}  // namespace quorvane::platform::core
