// The request line and header block of one request as it goes on the wire.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/client/Target.hpp"

#include <string>
#include <string_view>

namespace quorvane::platform::client {

inline constexpr std::string_view kUserAgent = "Talvessa-HttpClient/1.0";
inline constexpr std::string_view kAcceptEncoding = "gzip, x-gzip, deflate";

// The caller's method and headers as given, then "Accept-Encoding", "Host", "Content-Length", "Connection"
// and "User-Agent" where the caller left them out, then "Cookie" when `cookies` is not empty. Throws
// ClientError for a method or field that would break the message, and for a body the caller's own framing
// headers misdescribe.
std::string requestHead(const ClientRequest& request, const Target& target, std::string_view cookies);

}  // namespace quorvane::platform::client
