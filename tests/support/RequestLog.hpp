// The simulator's thread-safe record of accepted connections and received requests.
#pragma once

#include "support/RecordedRequest.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace quorvane::testsupport {

class RequestLog {
 public:
  // Counts a connection accepted on port and returns its number, from 1 on.
  std::size_t connectionAccepted(std::uint16_t port);
  void add(RecordedRequest request);

  std::vector<RecordedRequest> requests() const;
  bool waitFor(std::size_t count, std::chrono::milliseconds timeout) const;
  std::size_t connectionCount(std::uint16_t port) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<RecordedRequest> requests_;
  std::map<std::uint16_t, std::size_t> connectionsByPort_;
  std::size_t connections_ = 0;
};

}  // namespace quorvane::testsupport
