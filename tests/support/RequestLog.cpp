// Requests are appended under one lock, so their order is the order in which they were completed.
#include "support/RequestLog.hpp"

namespace quorvane::testsupport {

std::size_t RequestLog::connectionAccepted(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  ++connectionsByPort_[port];
  return ++connections_;
}

void RequestLog::add(RecordedRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  added_.notify_all();
}

std::vector<RecordedRequest> RequestLog::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool RequestLog::waitFor(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t RequestLog::connectionCount(std::uint16_t port) const {
  std::lock_guard lock(mutex_);
  auto found = connectionsByPort_.find(port);
  return found == connectionsByPort_.end() ? 0 : found->second;
}

}  // namespace quorvane::testsupport
