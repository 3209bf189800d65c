// Filter ordering and the last line of defence of a request: nothing thrown on a worker goes unanswered.
#include "platform/http/RequestPipeline.hpp"

#include "platform/http/Filter.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

namespace quorvane::platform::http {
namespace {

bool isFinalStatus(int status) { return status >= 200 && status <= 599; }

// Times the rest of the chain on the steady clock, which wall-clock changes do not disturb.
class RequestObservationFilter : public Filter {
 public:
  explicit RequestObservationFilter(RequestObserver observer) : observer_(std::move(observer)) {}

  int order() const override { return kRequestObservationOrder; }

  void doFilter(Request& request, Response& response, FilterChain& chain) override {
    const auto started = std::chrono::steady_clock::now();
    chain.doFilter(request, response);
    if (observer_) observer_(request, response, std::chrono::steady_clock::now() - started);
  }

 private:
  RequestObserver observer_;
};

}  // namespace

RequestPipeline::RequestPipeline(std::vector<std::shared_ptr<Filter>> filters,
                                 std::vector<RouteTable> routeTables, PipelineHooks hooks)
    : filters_(std::move(filters)),
      router_(std::move(routeTables), std::move(hooks.staticFiles), std::move(hooks.errorAnswer),
              std::move(hooks.routeCheck)) {
  filters_.push_back(std::make_shared<RequestObservationFilter>(std::move(hooks.observer)));
  // Stable, so that filters of equal order keep their registration order.
  std::stable_sort(filters_.begin(), filters_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

Response RequestPipeline::handle(Request& request) const {
  Response response;
  response.setSendsBody(request.method() != "HEAD");
  try {
    runFilters(request, response);
  } catch (...) {
    logger_.error("Request processing failed: " + request.method() + " " + request.path(),
                  std::current_exception());
    router_.forwardToError(request, response, 500);
  }
  if (!isFinalStatus(response.status())) {
    logger_.error("Invalid status " + std::to_string(response.status()) + " for " + request.method() + " " +
                  request.path());
    router_.forwardToError(request, response, 500);
  }
  return response;
}

void RequestPipeline::runFilters(Request& request, Response& response) const {
  const FilterChain::Terminal terminal = [this](Request& r, Response& s) { router_.route(r, s); };
  FilterChain chain(filters_, terminal);
  chain.doFilter(request, response);
}

}  // namespace quorvane::platform::http
