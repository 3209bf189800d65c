// The opening request of a WebSocket connection: which requests open one, and what the answer needs of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::websocket {

struct OpeningRequest {
  // The "Sec-WebSocket-Key" value with its surrounding blanks trimmed; never empty.
  std::string key;
  // The "Connection" value, repeated in the answer; empty when the request had none.
  std::string connection;
  // The "Origin" value; absent when the request carried none (a program rather than a browser page).
  std::optional<std::string> origin;
};

// `head` is the request line and header lines up to and including the empty line. A request opens a
// connection when its request line has three parts, the method "GET" and the version "HTTP/1.1" (both
// without regard to letter case; the target is never examined), every header line has a colon, and it
// carries "Sec-WebSocket-Version" 13 and a non-empty "Sec-WebSocket-Key". A header given twice keeps both
// values joined by "; ". Absent for any other request.
std::optional<OpeningRequest> readOpeningRequest(std::string_view head);

}  // namespace quorvane::platform::websocket
