// Reads and parses one HTTP/1.1 reply, whole, through a function that does one bounded read at a time.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/client/ReplyMemory.hpp"
#include "platform/client/SocketIo.hpp"

#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvane::platform::client {

// Bounds against a peer that would fill memory. The head's bound covers the chunk extensions and the
// trailer fields too. A capture reply is an encoded fingerprint record of a few kilobytes, a discovery
// reply smaller still; the body's bound leaves room for records of many fingers with images.
inline constexpr std::size_t kMaxReplyHeaderBytes = 64 * 1024;
inline constexpr std::uint64_t kMaxReplyBodyBytes = 2 * 1024 * 1024;

// Reads once into the buffer, waiting at most the read time-out.
using ReadSome = std::function<Completion(boost::asio::mutable_buffer)>;

// The final reply, after any interim 1xx replies, its body read by Content-Length, chunks or up to the peer's
// close into room that `memory` grants; `bodiless` for the reply to a HEAD. A status line without the blank
// before an empty reason phrase is read as the status it names. Throws UnansweredRequest when the connection
// ends before the first byte of the reply, and ClientError on every other failure. `peer` names the other
// end in failure texts.
ClientReply readReply(const ReadSome& readSome, bool bodiless, const std::string& peer, ReplyMemory& memory);

}  // namespace quorvane::platform::client
