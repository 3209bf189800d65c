// The per-request side of the host check; the admitted hosts are built once, from the settings.
#include "platform/http/HostCheckFilter.hpp"

#include "platform/http/Filter.hpp"
#include "platform/http/HostHeader.hpp"

namespace quorvane::platform::http {

void HostCheckFilter::doFilter(Request& request, Response& response, FilterChain& chain) {
  const std::optional<std::string_view> host = request.header("Host");
  if (!host) return chain.doFilter(request, response);
  const std::optional<HostAndPort> named = parseHostHeader(text::trimBlanks(*host));
  if (named && hosts_.admits(named->host)) return chain.doFilter(request, response);
  response.setStatus(403);
  response.setHeader("Content-Type", "text/plain");
  response.setBody("Invalid Host header");
}

}  // namespace quorvane::platform::http
