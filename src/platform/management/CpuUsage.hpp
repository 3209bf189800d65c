// The recent processor load of this process and of the whole machine, as shares from 0 to 1.
#pragma once

#include "platform/management/ProcessReadings.hpp"

#include <chrono>
#include <mutex>

namespace quorvane::platform::management {

// Each reading covers the time since the sample before it, taken at least kMinInterval earlier (the first
// since the object was made); readings closer together than that repeat the last values, so that two
// meters read in one answer agree and a tiny interval gives no noise.
class CpuUsage {
 public:
  static constexpr std::chrono::milliseconds kMinInterval{1000};

  CpuUsage();

  double process();
  double system();

 private:
  struct Sample {
    std::chrono::steady_clock::time_point at;
    double processSeconds = 0;
    CpuTimes machine;
  };
  static Sample take();
  void refresh();

  std::mutex mutex_;
  Sample last_;
  double process_ = 0;
  double system_ = 0;
  bool measured_ = false;
};

}  // namespace quorvane::platform::management
