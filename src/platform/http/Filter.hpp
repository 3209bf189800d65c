// A request filter: code that runs around the routing of every request as it arrives.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

#include <limits>

namespace quorvane::platform::http {

class FilterChain;

// Order values of the platform's filters; lower runs first.
inline constexpr int kHighestPrecedence = std::numeric_limits<int>::min();
inline constexpr int kRequestObservationOrder = kHighestPrecedence + 1;
inline constexpr int kFormContentOrder = -9900;
inline constexpr int kRequestContextOrder = -105;

// Filters run in ascending order value, equal values in registration order, once per request: an internal
// forward (to the error answer or the welcome page's file) does not run them again. A filter passes the
// request on with `chain.doFilter`, or answers it itself by not calling it. Filters are shared by the
// poller and all worker threads, so doFilter must not change the filter's own state, and must not block.
class Filter {
 public:
  virtual ~Filter() = default;

  virtual int order() const = 0;
  virtual void doFilter(Request& request, Response& response, FilterChain& chain) = 0;
};

}  // namespace quorvane::platform::http
