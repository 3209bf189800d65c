// Where one request goes: the endpoint to connect to, and the texts of its request line and "Host" header.
#pragma once

#include "platform/uri/Uri.hpp"

#include <cstdint>
#include <string>

namespace quorvane::platform::client {

struct Target {
  uri::Uri uri;
  bool tls = false;
  std::string host;  // without the brackets of an IPv6 literal, as sockets and certificate checks want it
  std::uint16_t port = 0;
  std::string hostHeader;     // host and port as they stand in the URI
  std::string requestTarget;  // path and query, "/" for an empty path
};

// Throws ClientError unless `uri` is an absolute http or https URI with a valid host and port.
Target makeTarget(uri::Uri uri);

}  // namespace quorvane::platform::client
