// Turns one asynchronous operation on a private I/O context into a call that returns when it has completed,
// so the deadlines of the stream's timer bound every wait of a request made on the calling thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvane::platform::client {

struct Completion {
  boost::system::error_code error;
  std::size_t bytes = 0;  // for reads and writes
};

// `start` is called with a completion handler and starts the operation on an I/O object of `io`.
template <class Start>
Completion runUntilDone(boost::asio::io_context& io, Start&& start) {
  std::optional<Completion> done;
  std::forward<Start>(start)([&done](boost::system::error_code error, auto... result) {
    done = Completion{error};
    if constexpr ((std::is_integral_v<decltype(result)> && ...) && sizeof...(result) == 1) {
      done->bytes = (static_cast<std::size_t>(result), ...);
    }
  });
  io.restart();
  // Cancelled timers of earlier operations may complete first; they are run and passed over.
  while (!done && io.run_one() > 0) {
  }
  return done.value_or(Completion{boost::asio::error::operation_aborted});
}

}  // namespace quorvane::platform::client
