// What the listener and every connection of one server share.
#pragma once

#include "platform/http/PollerGate.hpp"
#include "platform/http/RequestPipeline.hpp"
#include "platform/http/ServerOptions.hpp"
#include "platform/http/WorkerPool.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvane::platform::http {

// Owned by the server, which frees every connection and the listener before it; the pipeline and the gate
// are shared with the jobs on the workers, which may outlive the server.
struct SharedState {
  ServerOptions options;
  std::shared_ptr<const RequestPipeline> pipeline;
  std::unique_ptr<WorkerPool> workers;
  std::shared_ptr<PollerGate> gate;
  // Accepted connections not yet closed, raised by the acceptor thread only, lowered by any I/O thread; and
  // those accepted since the start, for meters.
  std::atomic<std::size_t> openConnections{0};
  std::atomic<std::uint64_t> acceptedConnections{0};
  // Requests read whole and not yet answered on the wire.
  std::atomic<std::size_t> activeRequests{0};
  // Set when graceful shutdown begins: new requests are refused and every answer closes its connection.
  std::atomic<bool> shuttingDown{false};
};

}  // namespace quorvane::platform::http
