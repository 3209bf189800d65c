// The disk-space contributor of the health answer: "DOWN" while the working directory's disk is nearly full.
#pragma once

#include "platform/log/Logger.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvane::platform::management {

class DiskSpaceHealth {
 public:
  static constexpr std::uint64_t kDefaultThreshold = 10 * 1024 * 1024;

  // `path` absolute.
  DiskSpaceHealth(std::filesystem::path path, std::uint64_t thresholdBytes);

  // "UP", or "DOWN" with a warning when the space the process may use there is below the threshold (a
  // disk that cannot be asked counts as full).
  std::string status() const;

 private:
  std::filesystem::path path_;
  std::uint64_t threshold_;
  log::Logger logger_{"quorvane.platform.management.DiskSpaceHealth"};
};

}  // namespace quorvane::platform::management
