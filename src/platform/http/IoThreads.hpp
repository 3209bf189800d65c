// The server's I/O threads: each runs an I/O context of its own, so that a connection given to one is read,
// written and timed out on that thread only, and the threads share nothing while they serve.
#pragma once

#include "platform/log/Logger.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane::platform::http {

// Runs `context` until it stops. A handler that throws is logged and the loop goes on, so no failure of one
// connection or one accept ends its thread, and with it the process.
void runGuarded(boost::asio::io_context& context, const log::Logger& logger);

// The processors this process may run on (its affinity mask), at least 1.
std::size_t processorsAvailable();

// Counts one connection on the I/O thread it was given to, for as long as the connection lives.
class IoTenancy {
 public:
  explicit IoTenancy(std::atomic<std::size_t>& connections);
  ~IoTenancy() { end(); }
  // Stops counting the connection; once only.
  void end();
  IoTenancy(IoTenancy&& other) noexcept : connections_(std::exchange(other.connections_, nullptr)) {}
  IoTenancy& operator=(IoTenancy&&) = delete;

 private:
  std::atomic<std::size_t>* connections_;
};

class IoThreads {
 public:
  // Makes `count` contexts (at least one); no thread runs yet.
  explicit IoThreads(std::size_t count);
  // Frees the contexts, and with them every connection they still hold.
  ~IoThreads();
  IoThreads(const IoThreads&) = delete;
  IoThreads& operator=(const IoThreads&) = delete;

  std::size_t size() const { return threads_.size(); }
  // The thread with the fewest connections, the next in turn among equals, for a new connection. Dealing
  // in turn alone would let the threads drift apart as connections of any length end, and the busiest
  // thread sets the delay. One caller thread only.
  std::size_t leastLoaded() const;
  boost::asio::io_context& context(std::size_t thread) { return threads_[thread]->context; }
  // Counts a connection that really went to `thread`, and passes the turn on.
  IoTenancy admit(std::size_t thread);

  // Starts the threads, named `baseName`, or `baseName` + "-" + 1, 2, ... when there are several; `logger`
  // (which must outlive them) reports what a handler lets escape.
  void start(const std::string& baseName, const log::Logger& logger);
  // Stops every context and joins its thread; what the contexts hold stays until they are freed.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  struct IoThread {
    // Written by every connection's end on this thread, read by the acceptor: a cache line of its own.
    alignas(64) std::atomic<std::size_t> connections{0};
    boost::asio::io_context context{1};
    std::optional<WorkGuard> work;
    std::thread thread;
  };

  std::vector<std::unique_ptr<IoThread>> threads_;
  std::size_t next_ = 0;
};

}  // namespace quorvane::platform::http
