// One relaxed atomic per level: counting a line costs a logging thread next to nothing and takes no lock.
#include "platform/log/EventCounts.hpp"

#include <array>
#include <atomic>
#include <cstddef>

namespace quorvane::platform::log {
namespace {

std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Level::Off)>& counts() {
  static std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Level::Off)> instance{};
  return instance;
}

}  // namespace

std::uint64_t eventCount(Level level) {
  if (level == Level::Off) return 0;
  return counts()[static_cast<std::size_t>(level)].load(std::memory_order_relaxed);
}

void countEvent(Level level) {
  if (level == Level::Off) return;
  counts()[static_cast<std::size_t>(level)].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace quorvane::platform::log
