// Asks the file system each time: free space changes while the service runs.
#include "platform/management/DiskSpaceHealth.hpp"

#include <system_error>

namespace quorvane::platform::management {

DiskSpaceHealth::DiskSpaceHealth(std::filesystem::path path, std::uint64_t thresholdBytes)
    : path_(std::move(path)), threshold_(thresholdBytes) {}

std::string DiskSpaceHealth::status() const {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(path_, ec);
  const std::uint64_t available = ec ? 0 : space.available;
  if (available >= threshold_) return "UP";
  logger_.warn("Free disk space at path '" + path_.string() + "' below threshold. Available: " +
               std::to_string(available) + " bytes (threshold: " + std::to_string(threshold_) + "B)");
  return "DOWN";
}

}  // namespace quorvane::platform::management
