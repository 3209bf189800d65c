// The aggregation order puts the statuses that need attention first.
#include "platform/management/HealthStatus.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvane::platform::management {
namespace {

constexpr std::array<std::string_view, 4> kOrder = {"DOWN", "OUT_OF_SERVICE", "UP", "UNKNOWN"};

std::string normalised(std::string_view status) {
  std::string letters;
  for (const char c : status) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return letters;
}

}  // namespace

std::string aggregateStatus(const std::vector<std::string>& statuses) {
  std::vector<std::string> present;
  for (const std::string& status : statuses) present.push_back(normalised(status));
  for (const std::string_view candidate : kOrder) {
    if (std::find(present.begin(), present.end(), normalised(candidate)) != present.end())
      return std::string(candidate);
  }
  return "UNKNOWN";
}

int httpStatusFor(std::string_view status) {
  return status == "DOWN" || status == "OUT_OF_SERVICE" ? 503 : 200;
}

}  // namespace quorvane::platform::management
