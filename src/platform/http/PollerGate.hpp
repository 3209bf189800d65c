// The way back from a worker to the poller thread, closed when the server stops.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <mutex>

namespace quorvane::platform::http {

// A worker left to finish a handler after the server stopped would otherwise post onto a context that no
// longer exists; once closed, the gate drops what is handed to it.
class PollerGate {
 public:
  explicit PollerGate(boost::asio::any_io_executor poller);

  // Runs `task` on the poller thread, unless the gate is closed. Any thread.
  void post(std::function<void()> task);
  // After it returns, nothing more reaches the poller.
  void close();

 private:
  std::mutex mutex_;
  boost::asio::any_io_executor poller_;
  bool open_ = true;
};

}  // namespace quorvane::platform::http
