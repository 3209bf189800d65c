#include "platform/core/StartupTiming.hpp"

namespace quorvane::platform::core {
namespace {
const std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point processStart() { return startedAt; }

std::string formatSeconds(std::chrono::milliseconds elapsed) {
  const long long ms = elapsed.count();
  std::string text = std::to_string(ms / 1000) + ".";
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  return text + fraction;
}

}  // namespace quorvane::platform::core
