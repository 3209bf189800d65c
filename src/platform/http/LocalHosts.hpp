// The host and port a request's "Host" header names, the host names it may give there to reach this server
// from the machine it runs on, and the filter that refuses requests naming any other host before any route
// runs.
#pragma once

#include "platform/http/Filter.hpp"

#include <boost/asio/ip/address.hpp>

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

// A page on any site can point its own host name at 127.0.0.1 (DNS rebinding); its requests then carry
// that name in "Host" and look same-origin. Only names that no outside site controls are admitted.
class LocalHosts {
 public:
  // `listenAddress`: the address the server is configured to listen on, if any.
  explicit LocalHosts(const std::optional<std::string>& listenAddress);

  // True for "localhost" (any letter case), an IPv4 loopback address (127.x.y.z), "[::1]", and the listen
  // address (an IPv6 one in brackets). `host` as a Host header writes it, without the port.
  bool admits(std::string_view host) const;

 private:
  std::optional<boost::asio::ip::address> listenAddress_;
};

// Registered right after the cross-origin filter, at the same precedence, so that its refusal still carries
// the cross-origin headers and a preflight (answered by that filter) never reaches it. A request without
// "Host" (HTTP/1.0) passes: no page names a host it does not send. For an absolute-form target, "Host" holds
// the authority of the target, which is the one that counts.
class HostCheckFilter : public Filter {
 public:
  explicit HostCheckFilter(LocalHosts hosts) : hosts_(std::move(hosts)) {}

  int order() const override { return kHighestPrecedence; }
  // 403 with the text "Invalid Host header" for a Host that names another host or does not parse.
  void doFilter(Request& request, Response& response, FilterChain& chain) override;

 private:
  LocalHosts hosts_;
};

}  // namespace quorvane::platform::http
