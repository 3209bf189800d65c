// A simulated RD service on loopback, over plain HTTP and HTTPS, that records every request it receives.
#pragma once

#include "support/Behaviour.hpp"
#include "support/Certificates.hpp"
#include "support/RecordedRequest.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane::testsupport {

class RdSimulator {
 public:
  RdSimulator();
  // Stops and joins, like stop().
  ~RdSimulator();
  RdSimulator(const RdSimulator&) = delete;
  RdSimulator& operator=(const RdSimulator&) = delete;

  // Listen on 127.0.0.1 (port 0 picks a free one) and return the bound port; throws when the bind fails.
  std::uint16_t listenHttp(Behaviour behaviour);
  std::uint16_t listenHttp(std::uint16_t port, Behaviour behaviour);
  std::uint16_t listenHttps(Behaviour behaviour, const Certificate& certificate);
  std::uint16_t listenHttps(std::uint16_t port, Behaviour behaviour, const Certificate& certificate);

  // Closes listeners and every connection, held ones included, and joins the threads. Idempotent.
  void stop();

  // Every complete request so far, in the order they arrived.
  std::vector<RecordedRequest> requests() const;
  // True once at least count requests have arrived; false when timeout passes first.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Connections accepted on that port so far.
  std::size_t connectionCount(std::uint16_t port) const;

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::testsupport
