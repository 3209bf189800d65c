// The redirects of one request: where each leads, what is sent there, and when following them must stop.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/client/Target.hpp"

#include <optional>
#include <set>
#include <string>

namespace quorvane::platform::client {

inline constexpr int kMaxRedirects = 50;

// One request as it is sent: the caller's, or the one a redirect leads to.
struct Hop {
  ClientRequest request;
  Target target;
};

class RedirectTrail {
 public:
  // The hop that `reply` redirects to, or nothing when it is no redirect (301, 302, 303, 307 or 308 with a
  // "Location"). Throws ClientError for the redirect after the 50th, for a location an earlier redirect of
  // this trail already led to, and for a location that is no URI or has no valid host.
  std::optional<Hop> follow(const Hop& from, const ClientReply& reply);

 private:
  int count_ = 0;
  std::set<std::string> visited_;
};

}  // namespace quorvane::platform::client
