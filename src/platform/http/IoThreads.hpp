// The server's I/O threads: each runs an I/O context of its own, so that a connection given to one is read,
// written and timed out on that thread only, and the threads share nothing while they serve.
#pragma once

#include "platform/log/Logger.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::platform::http {

// Runs `context` until it stops. A handler that throws is logged and the loop goes on, so no failure of one
// connection or one accept ends its thread, and with it the process.
void runGuarded(boost::asio::io_context& context, const log::Logger& logger);

// The processors this process may run on (its affinity mask), at least 1.
std::size_t processorsAvailable();

class IoThreads {
 public:
  // Makes `count` contexts (at least one); no thread runs yet.
  explicit IoThreads(std::size_t count);
  // Frees the contexts, and with them every connection they still hold.
  ~IoThreads();
  IoThreads(const IoThreads&) = delete;
  IoThreads& operator=(const IoThreads&) = delete;

  std::size_t size() const { return threads_.size(); }
  // The context of the thread whose turn it is, for a new connection; `taken` passes the turn on, once a
  // connection really went to it. One caller thread only.
  boost::asio::io_context& current() { return threads_[next_]->context; }
  void taken() { next_ = (next_ + 1) % threads_.size(); }

  // Starts the threads, named `baseName`, or `baseName` + "-" + 1, 2, ... when there are several; `logger`
  // (which must outlive them) reports what a handler lets escape.
  void start(const std::string& baseName, const log::Logger& logger);
  // Stops every context and joins its thread; what the contexts hold stays until they are freed.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  struct IoThread {
    boost::asio::io_context context{1};
    std::optional<WorkGuard> work;
    std::thread thread;
  };

  std::vector<std::unique_ptr<IoThread>> threads_;
  std::size_t next_ = 0;
};

}  // namespace quorvane::platform::http
