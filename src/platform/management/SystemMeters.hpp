// The meters of the process and its machine: uptime, processors, memory, threads, files, disk, log lines.
#pragma once

#include "platform/management/MeterRegistry.hpp"

#include <chrono>
#include <filesystem>

namespace quorvane::platform::management {

// `processStart` is when the process began; `workingDirectory` (absolute) is the path of the disk meters.
void bindSystemMeters(MeterRegistry& registry, std::chrono::system_clock::time_point processStart,
                      const std::filesystem::path& workingDirectory);

}  // namespace quorvane::platform::management
