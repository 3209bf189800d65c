// Reads and writes on a connected non-blocking socket, each bounded by a time-out through poll(), for the
// plain-HTTP connections that need no I/O context at all.
#pragma once

#include "platform/client/Completion.hpp"

#include <boost/asio/buffer.hpp>

#include <array>
#include <chrono>

namespace quorvane::platform::client {

// Writes all of both buffers; boost::beast::error::timeout when that takes longer than `timeout`.
Completion writeAll(int fd, std::array<boost::asio::const_buffer, 2> buffers,
                    std::chrono::milliseconds timeout);

// Reads what is there, waiting at most `timeout` for the first byte; boost::asio::error::eof at the end of
// the peer's stream, boost::beast::error::timeout when nothing came in time.
Completion readSome(int fd, boost::asio::mutable_buffer buffer, std::chrono::milliseconds timeout);

}  // namespace quorvane::platform::client
