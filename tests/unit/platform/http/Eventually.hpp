// Waiting in tests for what another thread brings about, bounded so that a fault fails instead of hanging.
#pragma once

#include <chrono>
#include <thread>

namespace quorvane::platform::http::testing {

// Polls every 10 ms, for at most 10 s, until `condition` holds; whether it held in the end.
template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

}  // namespace quorvane::platform::http::testing
