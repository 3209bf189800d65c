// A request filter, code that runs around the routing of every request as it arrives, and the chain that
// passes a request from one filter to the next.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

#include <functional>
#include <limits>
#include <memory>
#include <span>

namespace quorvane::platform::http {

class FilterChain;

// Order values of the platform's filters; lower runs first.
inline constexpr int kHighestPrecedence = std::numeric_limits<int>::min();
inline constexpr int kRequestObservationOrder = kHighestPrecedence + 1;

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

// The rest of the filters of one request, ending in the router.
class FilterChain {
 public:
  using Terminal = std::function<void(Request&, Response&)>;

  FilterChain(std::span<const std::shared_ptr<Filter>> filters, const Terminal& terminal)
      : remaining_(filters), terminal_(terminal) {}

  // Runs the next filter, or the terminal after the last one.
  void doFilter(Request& request, Response& response) {
    if (remaining_.empty()) return terminal_(request, response);
    Filter& next = *remaining_.front();
    remaining_ = remaining_.subspan(1);
    next.doFilter(request, response, *this);
  }

 private:
  std::span<const std::shared_ptr<Filter>> remaining_;
  const Terminal& terminal_;
};

}  // namespace quorvane::platform::http
