// What the capture bodies held while a peer is waited for take together, across every connection of the
// process: a page's request body from the moment it is read until its answer is written, the capture's own
// copies of it and of the RD service's reply, and the answer until it is written.
#pragma once

#include <cstddef>

namespace quorvane::platform::http {

// Room for 4 captures at the largest request body the server reads when none of it is UTF-8 (each byte then
// three), and as many at the largest reply the RD client reads. Captures are a few kilobytes, so only hostile
// pages and RD services come near it; with the replies being read (32 MiB), what is not yet counted on the
// way between the two and the program itself, the process stays under 128 MiB resident however many of them
// come at once.
inline constexpr std::size_t kHeldBytesBound = 32 * 1024 * 1024;

// One request's share of the bound, given back when the share ends.
class HeldBytes {
 public:
  HeldBytes() = default;
  ~HeldBytes();
  HeldBytes(HeldBytes&& other) noexcept;
  HeldBytes& operator=(HeldBytes&& other) noexcept;

  // Adds `bytes` to the share; false, adding nothing, when that would take every share past the bound.
  [[nodiscard]] bool tryHold(std::size_t bytes);

 private:
  std::size_t held_ = 0;
};

}  // namespace quorvane::platform::http
