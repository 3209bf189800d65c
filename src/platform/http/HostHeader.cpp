// A Host value is the authority of a URI, so the URI reference check reads it.
#include "platform/http/HostHeader.hpp"

#include "platform/uri/Uri.hpp"
#include "platform/uri/UriSyntaxError.hpp"

namespace quorvane::platform::http {
namespace {

constexpr int kMaxPort = 65535;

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

}  // namespace quorvane::platform::http
