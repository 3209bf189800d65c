// The poller gate. The lock makes "still open" and "posted" one step, so close cannot slip in between.
#include "platform/http/SharedState.hpp"

#include <boost/asio/post.hpp>

namespace quorvane::platform::http {

void PollerGate::post(const boost::asio::any_io_executor& ioThread, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (open_) boost::asio::post(ioThread, std::move(task));
}

void PollerGate::close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

}  // namespace quorvane::platform::http
