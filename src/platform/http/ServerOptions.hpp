// The values the HTTP server runs with; the defaults are the production values, tests pass shorter ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::platform::http {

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

}  // namespace quorvane::platform::http
