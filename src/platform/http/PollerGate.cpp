// The lock makes "still open" and "posted" one step, so close cannot slip in between.
#include "platform/http/PollerGate.hpp"

#include <boost/asio/post.hpp>

namespace quorvane::platform::http {

PollerGate::PollerGate(boost::asio::any_io_executor poller) : poller_(std::move(poller)) {}

void PollerGate::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (open_) boost::asio::post(poller_, std::move(task));
}

void PollerGate::close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

}  // namespace quorvane::platform::http
