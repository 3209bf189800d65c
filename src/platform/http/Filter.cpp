// Stepping through the filters of one request.
#include "platform/http/Filter.hpp"

namespace quorvane::platform::http {

FilterChain::FilterChain(std::span<const std::shared_ptr<Filter>> filters, const Terminal& terminal)
    : remaining_(filters), terminal_(terminal) {}

void FilterChain::doFilter(Request& request, Response& response) {
  if (remaining_.empty()) return terminal_(request, response);
  Filter& next = *remaining_.front();
  remaining_ = remaining_.subspan(1);
  next.doFilter(request, response, *this);
}

}  // namespace quorvane::platform::http
