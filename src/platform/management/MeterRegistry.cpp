// Reading function meters: each value is taken at the moment it is asked for.
#include "platform/management/MeterRegistry.hpp"

#include <algorithm>

namespace quorvane::platform::management {
namespace {

// Holds function meters in a vector under a mutex and joins them with the request timers, which
// are read without that mutex. A function meter yields one measurement, computed by its function
// during find.
MeterReading read(const FunctionMeter& meter) {
  const char* statistic = meter.kind == FunctionMeter::Kind::Counter ? "COUNT" : "VALUE";
  return {meter.name, meter.tags, meter.description, meter.baseUnit, {{statistic, meter.value()}}};
}

}  // namespace

void MeterRegistry::add(FunctionMeter meter) {
  std::sort(meter.tags.begin(), meter.tags.end());
  std::lock_guard lock(mutex_);
  meters_.push_back(std::move(meter));
}

std::vector<std::string> MeterRegistry::names() const {
  std::vector<std::string> names;
  {
    std::lock_guard lock(mutex_);
    for (const FunctionMeter& meter : meters_) names.push_back(meter.name);
  }
  if (!requestTimers_.readings().empty()) names.emplace_back(RequestTimers::kName);
  // Sorted first because unique only removes neighbours that are equal.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<MeterReading> MeterRegistry::find(std::string_view name) const {
  if (name == RequestTimers::kName) return requestTimers_.readings();
  std::vector<MeterReading> found;
  // The lock is held while the value functions run, so such a function must not call add, names or
  // find on this registry.
  std::lock_guard lock(mutex_);
  for (const FunctionMeter& meter : meters_) {
    if (meter.name == name) found.push_back(read(meter));
  }
  return found;
}

}  // namespace quorvane::platform::management
