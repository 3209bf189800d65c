// Asio lets an exception of a handler leave run(); run() may then be called again and goes on where it was.
#include "platform/http/GuardedRun.hpp"

#include <exception>

namespace quorvane::platform::http {

void runGuarded(boost::asio::io_context& context, const log::Logger& logger) {
  for (;;) {
    try {
      context.run();
      return;
    } catch (...) {
      logger.error("A handler on an I/O thread failed", std::current_exception());
    }
  }
}

}  // namespace quorvane::platform::http
