// Host forms of a server authority: RFC 2396 host names and IPv4 addresses, RFC 2373 IPv6 text form.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane::platform::uri {

// hostname = *( domainlabel "." ) toplabel [ "." ]
bool isHostname(std::string_view text);

// IPv4address = 1*digit "." 1*digit "." 1*digit "." 1*digit
bool isIpv4Address(std::string_view text);

// Index in `input` of the first character of [from, to) that breaks an IPv6 address (`from` itself when
// only the count of groups is wrong), or nothing when the range holds a valid one.
std::optional<std::size_t> ipv6Fault(std::string_view input, std::size_t from, std::size_t to);

}  // namespace quorvane::platform::uri
