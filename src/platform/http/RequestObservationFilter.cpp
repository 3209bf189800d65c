// Times the rest of the chain on the steady clock, which wall-clock changes do not disturb.
#include "platform/http/RequestObservationFilter.hpp"

#include "platform/http/FilterChain.hpp"

namespace quorvane::platform::http {

RequestObservationFilter::RequestObservationFilter(RequestObserver observer)
    : observer_(std::move(observer)) {}

void RequestObservationFilter::doFilter(Request& request, Response& response, FilterChain& chain) {
  const auto started = std::chrono::steady_clock::now();
  chain.doFilter(request, response);
  if (observer_) observer_(request, response, std::chrono::steady_clock::now() - started);
}

}  // namespace quorvane::platform::http
