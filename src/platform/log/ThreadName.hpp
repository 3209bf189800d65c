// The name each thread shows in log lines, also handed to the operating system for debuggers and `ps`.
#pragma once

#include <string>

namespace quorvane::platform::log {

// Names the calling thread. The log keeps the whole name; the operating system gets as much as it holds,
// except for the process's entry thread, whose system name stays the process name.
void setThreadName(std::string name);

// The calling thread's name; a thread never named gets "thread-" and a process-wide number on first use.
const std::string& threadName();

}  // namespace quorvane::platform::log
