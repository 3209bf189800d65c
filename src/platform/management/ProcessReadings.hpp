// Readings of the running process and its machine, as the operating system reports them (Linux: /proc).
#pragma once

#include <cstdint>
#include <optional>

namespace quorvane::platform::management {

struct CpuTimes {
  // Processor time used by every processor of the machine since boot, busy and in all, in clock ticks.
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// Processors this process may run on.
unsigned availableProcessors();
// Processor time this process has used, user and system, in seconds.
double processCpuSeconds();
std::optional<CpuTimes> systemCpuTimes();
std::optional<std::uint64_t> residentMemoryBytes();
std::optional<std::uint64_t> threadCount();
std::optional<std::uint64_t> openFileCount();
// The limit on open file descriptors (its soft value).
std::optional<std::uint64_t> maxFileCount();

}  // namespace quorvane::platform::management
