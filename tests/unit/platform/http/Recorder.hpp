// A list that handlers on worker threads append to and the test thread reads.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace quorvane::platform::http::testing {

// Socket traffic orders the worker's writes before the test's reads, but no race detector sees that
// order, so the list takes a lock.
class Recorder {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace quorvane::platform::http::testing
