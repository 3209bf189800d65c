// Schemes compare without regard to case (RFC 3986 section 3.1), so "HTTPS://" still means TLS.
#include "platform/client/Target.hpp"

#include "platform/client/ClientError.hpp"

#include <boost/beast/core/string.hpp>

namespace quorvane::platform::client {

static bool isTlsScheme(const uri::Uri& uri) {
  if (boost::beast::iequals(*uri.scheme, "https")) return true;
  if (boost::beast::iequals(*uri.scheme, "http")) return false;
  throw ClientError("Unsupported scheme \"" + *uri.scheme + "\" in " + uri.text);
}

static std::string withoutBrackets(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

static std::string withoutUserInfo(const std::string& authority) {
  const std::size_t at = authority.rfind('@');
  return at == std::string::npos ? authority : authority.substr(at + 1);
}

static std::string requestTargetOf(const uri::Uri& uri) {
  std::string target = uri.path.empty() ? "/" : uri.path;
  if (uri.query) target += "?" + *uri.query;
  return target;
}

Target makeTarget(uri::Uri uri) {
  if (!uri.scheme) throw ClientError("Not an absolute URI: " + uri.text);
  if (!uri.serverAuthority || !uri.host || uri.host->empty())
    throw ClientError("No valid host in " + uri.text);
  if (uri.port == 0 || uri.port > 65535) throw ClientError("No valid port in " + uri.text);
  Target target;
  target.tls = isTlsScheme(uri);
  target.host = withoutBrackets(*uri.host);
  target.port = static_cast<std::uint16_t>(uri.port > 0 ? uri.port : (target.tls ? 443 : 80));
  target.hostHeader = withoutUserInfo(*uri.authority);
  target.requestTarget = requestTargetOf(uri);
  target.uri = std::move(uri);
  return target;
}

}  // namespace quorvane::platform::client
