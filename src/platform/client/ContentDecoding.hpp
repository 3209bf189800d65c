// Undoing the content codings of a reply body that the client knows: "gzip", "x-gzip" and "deflate", each
// by zlib's inflate over the whole body.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/client/ReplyMemory.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::platform::client {

enum class Compression {
  Gzip,     // RFC 1952, one member or several in a row
  Deflate,  // RFC 1950; a raw RFC 1951 stream too, as some servers send for "deflate"
};

// Throws ClientError when `data` is not in that format, inflates to more than `limit` bytes, or needs more
// room than `memory` grants.
std::string inflate(std::string_view data, Compression compression, std::size_t limit, ReplyMemory& memory);

// A body that inflates past this fails the request rather than the process; the same bound as a raw body's.
inline constexpr std::size_t kMaxDecodedBodyBytes = 2 * 1024 * 1024;

// Decodes a non-empty body coding by coding, the last applied first. "identity" is passed over; an unknown
// coding ends the decoding without a failure, leaving it and the codings under it applied. The decoded
// codings leave "Content-Encoding", and a decoded body drops "Content-Length". Throws ClientError for a
// body that does not decode, or when `memory` grants no room for the decoded one.
void decodeContent(ClientReply& reply, ReplyMemory& memory);

}  // namespace quorvane::platform::client
