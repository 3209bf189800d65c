// The run loop of the server's I/O threads.
#pragma once

#include "platform/log/Logger.hpp"

#include <boost/asio/io_context.hpp>

namespace quorvane::platform::http {

// Runs `context` until it stops. A handler that throws is logged and the loop goes on, so no failure of one
// connection or one accept ends its thread, and with it the process.
void runGuarded(boost::asio::io_context& context, const log::Logger& logger);

}  // namespace quorvane::platform::http
