// Fuzzes the Host header reading and the local host admission: a value it takes is a bare host with an
// optional port that reads back the same, and only loopback names and addresses are admitted.
#include "FuzzCheck.hpp"
#include "platform/http/LocalHosts.hpp"
#include "platform/text/Ascii.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::http;

namespace {

bool consistsOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// A host no outside site can point at this machine: "localhost", 127.x.y.z, or an IPv6 literal (the only
// IPv6 loopback address is ::1, however it is written).
bool looksLocal(std::string_view host) {
  if (quorvane::platform::text::equalsIgnoreCase(host, "localhost")) return true;
  if (host.starts_with("127.")) return consistsOf(host, "0123456789.");
  return host.starts_with('[') && host.ends_with(']') && consistsOf(host, "[]0123456789abcdefABCDEF:.");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value = fuzz::bytesOf(data, size);
  const std::optional<HostAndPort> named = parseHostHeader(value);
  if (!named) return 0;
  fuzz::require(!named->host.empty() && named->port >= -1 && named->port <= 65535, "a host and a port");
  fuzz::require(value.find_first_of("@/?# \t") == std::string_view::npos, "only a host and a port are taken");
  const std::string rewritten = named->host + (named->port < 0 ? "" : ":" + std::to_string(named->port));
  const std::optional<HostAndPort> again = parseHostHeader(rewritten);
  fuzz::require(again && again->host == named->host && again->port == named->port, "a host reads back");
  fuzz::require(!LocalHosts(std::nullopt).admits(named->host) || looksLocal(named->host),
                "only a local host is admitted");
  return 0;
}
