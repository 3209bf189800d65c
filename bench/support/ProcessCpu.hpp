// The processor time a running process has used, as the kernel counts it in /proc/<pid>/stat.
#pragma once

#include <optional>
#include <sys/types.h>

namespace quorvane::bench {

// User plus system time of all its threads, in milliseconds; absent when the process is gone.
std::optional<double> cpuMillisecondsOf(pid_t pid);

}  // namespace quorvane::bench
