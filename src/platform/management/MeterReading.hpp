// What the meter registry hands out about one meter: its identity, what it measures and its present values.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvane::platform::management {

// Tags in ascending key order, each key once.
using Tags = std::vector<std::pair<std::string, std::string>>;

struct Measurement {
  // "COUNT", "TOTAL_TIME", "MAX" or "VALUE".
  std::string statistic;
  double value = 0;
};

struct MeterReading {
  std::string name;
  Tags tags;
  // Empty when the meter has none.
  std::string description;
  std::string baseUnit;
  std::vector<Measurement> measurements;
};

}  // namespace quorvane::platform::management
