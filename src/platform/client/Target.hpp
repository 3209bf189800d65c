// Where one request goes and what goes on the wire before its body: the endpoint to connect to, the texts
// of its request line and "Host" header, and the whole head.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/uri/Uri.hpp"

#include <cstdint>
#include <string>
#include <string_view>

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

inline constexpr std::string_view kUserAgent = "Talvessa-HttpClient/1.0";
inline constexpr std::string_view kAcceptEncoding = "gzip, x-gzip, deflate";

// The caller's method and headers as given, then "Accept-Encoding", "Host", "Content-Length", "Connection"
// and "User-Agent" where the caller left them out, then "Cookie" when `cookies` is not empty. Throws
// ClientError for a method or field that would break the message, and for a body the caller's own framing
// headers misdescribe.
std::string requestHead(const ClientRequest& request, const Target& target, std::string_view cookies);

}  // namespace quorvane::platform::client
