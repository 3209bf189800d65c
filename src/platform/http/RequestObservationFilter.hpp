// Tells an observer about each request once its answer is built, with the time the rest of the chain took.
#pragma once

#include "platform/http/Filter.hpp"

#include <chrono>
#include <functional>

namespace quorvane::platform::http {

// Called on the thread that handles the request, after the chain returns; with the answer's status, headers
// and body as they will be sent. A chain that throws is not observed here (the pipeline then answers with
// the error answer).
using RequestObserver = std::function<void(const Request&, const Response&, std::chrono::nanoseconds)>;

class RequestObservationFilter : public Filter {
 public:
  // An empty observer observes nothing.
  explicit RequestObservationFilter(RequestObserver observer);

  int order() const override { return kRequestObservationOrder; }
  void doFilter(Request& request, Response& response, FilterChain& chain) override;

 private:
  RequestObserver observer_;
};

}  // namespace quorvane::platform::http
