// Loads from differences of cumulative processor times between two samples.
#include "platform/management/CpuUsage.hpp"

#include <algorithm>

namespace quorvane::platform::management {

CpuUsage::CpuUsage() : last_(take()) {}

double CpuUsage::process() {
  std::lock_guard lock(mutex_);
  refresh();
  return process_;
}

double CpuUsage::system() {
  std::lock_guard lock(mutex_);
  refresh();
  return system_;
}

CpuUsage::Sample CpuUsage::take() {
  return {std::chrono::steady_clock::now(), processCpuSeconds(), systemCpuTimes().value_or(CpuTimes{})};
}

void CpuUsage::refresh() {
  const Sample now = take();
  const std::chrono::duration<double> wall = now.at - last_.at;
  if (measured_ && wall < kMinInterval) return;
  if (wall.count() > 0) {
    process_ = std::clamp(
        (now.processSeconds - last_.processSeconds) / (wall.count() * availableProcessors()), 0.0, 1.0);
  }
  const std::uint64_t total = now.machine.total - last_.machine.total;
  if (total > 0 && now.machine.total >= last_.machine.total) {
    system_ = std::clamp(
        static_cast<double>(now.machine.busy - last_.machine.busy) / static_cast<double>(total), 0.0, 1.0);
  }
  last_ = now;
  measured_ = true;
}

}  // namespace quorvane::platform::management
