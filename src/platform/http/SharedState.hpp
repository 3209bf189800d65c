// What the listener and every connection of one server share: the options the server runs with, the way
// back from the workers to the I/O threads, the pipeline, and the counts.
#pragma once

#include "platform/http/RequestPipeline.hpp"
#include "platform/http/WorkerPool.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvane::platform::http {

// The values the HTTP server runs with; the defaults are the production values, tests pass shorter ones.
struct ServerOptions {
  // 0 lets the system choose; HttpServer::port() then tells the bound port.
  std::uint16_t port = 8080;
  // An IP address to listen on; when absent, 127.0.0.1 and also ::1 where the machine has IPv6.
  std::optional<std::string> address;

  // I/O threads that serve the connections; 0: one per processor available to the process.
  std::size_t ioThreads = 0;

  std::size_t keptWorkers = 10;
  // Past this many busy workers, requests wait in an unbounded queue.
  std::size_t maxWorkers = 200;
  // How long a worker beyond the kept ones stays idle before it ends.
  std::chrono::milliseconds workerIdleTimeout = std::chrono::seconds(60);

  // Past this many open connections the server stops accepting until one closes.
  std::size_t maxConnections = 8192;
  int acceptBacklog = 100;
  // The answer to the last one carries "Connection: close".
  unsigned maxKeepAliveRequests = 100;
  // Bounds the wait for a request, each read and write, and the keep-alive wait between requests.
  std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);

  std::size_t maxRequestHeaderBytes = 8 * 1024;
  std::size_t maxResponseHeaderBytes = 8 * 1024;
  // A body is held whole before its handler runs, so a larger one is refused with 413. The same bound caps
  // what is read and thrown away after an answer that closes the connection, so the peer sees the answer
  // rather than a reset.
  std::size_t maxRequestBodyBytes = 2 * 1024 * 1024;

  std::chrono::milliseconds gracePeriod = std::chrono::seconds(30);
  std::chrono::milliseconds shutdownPollInterval = std::chrono::milliseconds(50);
};

// A worker left to finish a handler after the server stopped would otherwise post onto a context that no
// longer exists; once closed, the gate drops what is handed to it.
class PollerGate {
 public:
  // Runs `task` on `ioThread` (the executor of a connection's I/O context), unless the gate is closed.
  // Any thread. The lock makes "still open" and "posted" one step, so close cannot slip in between.
  void post(const boost::asio::any_io_executor& ioThread, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (open_) boost::asio::post(ioThread, std::move(task));
  }
  // After it returns, nothing more reaches any I/O thread.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  bool open_ = true;
};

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
