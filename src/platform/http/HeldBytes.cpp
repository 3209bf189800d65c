// One counter for the process; a share is charged before the bytes it stands for are made.
#include "platform/http/HeldBytes.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace quorvane::platform::http {

static std::atomic<std::size_t> held{0};

HeldBytes::~HeldBytes() { held -= held_; }

HeldBytes::HeldBytes(HeldBytes&& other) noexcept : held_(std::exchange(other.held_, 0)) {}

HeldBytes& HeldBytes::operator=(HeldBytes&& other) noexcept {
  if (this == &other) return *this;
  held -= held_;
  held_ = std::exchange(other.held_, 0);
  return *this;
}

bool HeldBytes::tryHold(std::size_t bytes) {
  std::size_t current = held.load();
  do {
    if (bytes > kHeldBytesBound - std::min(current, kHeldBytesBound)) return false;
  } while (!held.compare_exchange_weak(current, current + bytes));
  held_ += bytes;
  return true;
}

}  // namespace quorvane::platform::http
