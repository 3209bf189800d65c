// The host and port that a request's "Host" header names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

struct HostAndPort {
  // As written: a name, an IPv4 address, or an IPv6 literal with its brackets.
  std::string host;
  // -1 when no port is given.
  int port = -1;
};

// Nothing when the value is no host with an optional port (RFC 9110 section 7.2): user information, a
// path or any other extra text make it unusable.
std::optional<HostAndPort> parseHostHeader(std::string_view value);

}  // namespace quorvane::platform::http
