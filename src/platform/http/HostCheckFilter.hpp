// Refuses requests whose "Host" names no host of this machine, before any route runs.
#pragma once

#include "platform/http/Filter.hpp"
#include "platform/http/LocalHosts.hpp"

namespace quorvane::platform::http {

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
