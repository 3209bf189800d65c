// Host admission: a Host value is the authority of a URI, so the URI reference check reads it; names are
// compared as text, addresses as addresses, so "[0:0::1]" is "[::1]"; the filter's per-request side, over
// the hosts built once from the settings.
#include "platform/http/LocalHosts.hpp"

#include "platform/http/Filter.hpp"
#include "platform/text/Ascii.hpp"
#include "platform/uri/Uri.hpp"
#include "platform/uri/UriSyntaxError.hpp"

namespace quorvane::platform::http {
namespace {

namespace ip = boost::asio::ip;

constexpr int kMaxPort = 65535;

std::optional<ip::address> addressOf(std::string_view text) {
  boost::system::error_code ec;
  ip::address address = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return address;
}

// A Host header writes an IPv6 address in brackets and an IPv4 one bare; anything else is a name.
std::optional<ip::address> hostAddress(std::string_view host) {
  if (host.starts_with('[') && host.ends_with(']')) {
    const std::optional<ip::address> address = addressOf(host.substr(1, host.size() - 2));
    if (address && address->is_v6()) return address;
    return std::nullopt;
  }
  const std::optional<ip::address> address = addressOf(host);
  if (address && address->is_v4()) return address;
  return std::nullopt;
}

}  // namespace

std::optional<HostAndPort> parseHostHeader(std::string_view value) {
  uri::Uri parsed;
  try {
    parsed = uri::parseUri("//" + std::string(value));
  } catch (const uri::UriSyntaxError&) {
    return std::nullopt;
  }
  const bool onlyAuthority =
      parsed.serverAuthority && parsed.path.empty() && !parsed.query && !parsed.fragment;
  if (!onlyAuthority || parsed.userInfo || !parsed.host || parsed.host->empty()) return std::nullopt;
  if (parsed.port > kMaxPort) return std::nullopt;
  return HostAndPort{*parsed.host, parsed.port};
}

LocalHosts::LocalHosts(const std::optional<std::string>& listenAddress) {
  if (listenAddress) listenAddress_ = addressOf(*listenAddress);
}

bool LocalHosts::admits(std::string_view host) const {
  if (text::equalsIgnoreCase(host, "localhost")) return true;
  const std::optional<ip::address> address = hostAddress(host);
  if (!address) return false;
  return address->is_loopback() || address == listenAddress_;
}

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
