// zlib's inflate over a whole body, for the "gzip" and "deflate" content codings.
#pragma once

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

}  // namespace quorvane::platform::client
