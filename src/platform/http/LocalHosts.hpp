// The host names a request may give in "Host" to reach this server from the machine it runs on.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::http {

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

}  // namespace quorvane::platform::http
