// A cookie goes back only to the host that set it; its attributes are not read, since the store lives no
// longer than one request to one RD service.
#include "platform/client/CookieStore.hpp"

#include "platform/text/Ascii.hpp"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace quorvane::platform::client {

void CookieStore::take(std::string_view host, const http::Headers& replyHeaders) {
  for (const std::string_view setCookie : replyHeaders.getAll("Set-Cookie")) keep(host, setCookie);
}

// RFC 6265 section 5.2: the pair is the text before the first ";", split at its first "=".
void CookieStore::keep(std::string_view host, std::string_view setCookie) {
  const std::string_view pair = setCookie.substr(0, setCookie.find(';'));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view name = text::trimBlanks(pair.substr(0, equals));
  if (name.empty()) return;
  const std::string_view value = text::trimBlanks(pair.substr(equals + 1));
  auto same = [&](const Cookie& c) { return boost::beast::iequals(c.host, host) && c.name == name; };
  std::erase_if(cookies_, same);
  cookies_.push_back({std::string(host), std::string(name), std::string(value)});
}

std::string CookieStore::cookieHeader(std::string_view host) const {
  std::string header;
  for (const Cookie& cookie : cookies_) {
    if (!boost::beast::iequals(cookie.host, host)) continue;
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

}  // namespace quorvane::platform::client
