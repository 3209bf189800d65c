// The resident memory of a running process as the kernel reports it in /proc/<pid>/status.
#pragma once

#include <optional>
#include <sys/types.h>

namespace quorvane::bench {

struct ProcessMemory {
  long residentKb = 0;      // VmRSS: resident now
  long peakResidentKb = 0;  // VmHWM: the most it was resident so far
};

// Absent when the process is gone or the fields cannot be read.
std::optional<ProcessMemory> memoryOf(pid_t pid);

}  // namespace quorvane::bench
