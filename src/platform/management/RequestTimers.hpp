// The "http.server.requests" timers: count, total and longest time of the requests served, by tags.
#pragma once

#include "platform/management/MeterReading.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvane::platform::management {

// The tags of one request; the outcome follows from the status.
struct RequestTags {
  std::string_view method;
  std::string_view uri;
  int status = 0;
  std::string_view exception;
};

// Recording takes no lock and shares no cache line between threads in the common case: a timer, once
// created, is found in a fixed table of atomic slots, and each thread adds to a stripe of its own. A new
// tag combination is added with one compare-and-swap. At most kMaxUriValues distinct "uri" values are
// recorded; requests with a further one are dropped, and a warning says so once. Outside input (the
// method) must not grow memory without bound either, so at most kMaxTimers combinations are kept.
class RequestTimers {
 public:
  static constexpr std::string_view kName = "http.server.requests";
  static constexpr std::size_t kMaxUriValues = 100;
  static constexpr std::size_t kMaxTimers = 512;

  RequestTimers();
  ~RequestTimers();
  RequestTimers(const RequestTimers&) = delete;
  RequestTimers& operator=(const RequestTimers&) = delete;

  // Any thread; ignored once closed.
  void record(const RequestTags& tags, std::chrono::nanoseconds elapsed);
  // Ends recording; what was recorded stays readable.
  void close() { closed_.store(true, std::memory_order_relaxed); }

  // One reading per tag combination seen, in no particular order: COUNT, TOTAL_TIME and MAX in seconds.
  std::vector<MeterReading> readings() const;

 private:
  struct Timer;
  struct UriValue;

  Timer* findOrAdd(const RequestTags& tags);
  bool admitUri(std::string_view uri);

  static constexpr std::size_t kSlots = 2 * kMaxTimers;
  static constexpr std::size_t kUriSlots = 4 * kMaxUriValues;

  std::unique_ptr<std::array<std::atomic<Timer*>, kSlots>> timers_;
  std::unique_ptr<std::array<std::atomic<UriValue*>, kUriSlots>> uris_;
  std::atomic<std::size_t> timerCount_{0};
  std::atomic<std::size_t> uriCount_{0};
  std::atomic<bool> uriLimitLogged_{false};
  std::atomic<bool> closed_{false};
};

}  // namespace quorvane::platform::management
