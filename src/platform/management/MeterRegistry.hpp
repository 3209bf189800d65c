// The in-memory meter registry: meters read from a function when asked, and the request timers.
#pragma once

#include "platform/management/MeterReading.hpp"
#include "platform/management/RequestTimers.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::management {

// A meter whose value a function gives when the meter is read: a gauge (a present value, statistic
// "VALUE") or a counter (a total that only grows, statistic "COUNT").
struct FunctionMeter {
  enum class Kind { Gauge, Counter };

  std::string name;
  Tags tags;
  std::string description;
  std::string baseUnit;
  Kind kind = Kind::Gauge;
  std::function<double()> value;
};

// Function meters may be added at any time and are read under a lock that only readers and adders take;
// requests are recorded through requestTimers(), which takes none.
class MeterRegistry {
 public:
  void add(FunctionMeter meter);

  RequestTimers& requestTimers() { return requestTimers_; }

  // Every meter name once, in ascending order.
  std::vector<std::string> names() const;
  // Every meter of that name, read now.
  std::vector<MeterReading> find(std::string_view name) const;

  // Ends recording at shutdown; the meters stay readable.
  void close() { requestTimers_.close(); }

 private:
  mutable std::mutex mutex_;
  std::vector<FunctionMeter> meters_;
  RequestTimers requestTimers_;
};

}  // namespace quorvane::platform::management
