// The way back from a worker to a connection's I/O thread, closed when the server stops.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <mutex>

namespace quorvane::platform::http {

// A worker left to finish a handler after the server stopped would otherwise post onto a context that no
// longer exists; once closed, the gate drops what is handed to it.
class PollerGate {
 public:
  // Runs `task` on `ioThread` (the executor of a connection's I/O context), unless the gate is closed.
  // Any thread.
  void post(const boost::asio::any_io_executor& ioThread, std::function<void()> task);
  // After it returns, nothing more reaches any I/O thread.
  void close();

 private:
  std::mutex mutex_;
  bool open_ = true;
};

}  // namespace quorvane::platform::http
