// Everything a request passes through: the filters, the router and the error answer.
#pragma once

#include "platform/http/ErrorAnswer.hpp"
#include "platform/http/Filter.hpp"
#include "platform/http/Router.hpp"
#include "platform/http/StaticFiles.hpp"
#include "platform/log/Logger.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

// Told about each request once its answer is built, with the time the filters after the observation and
// the routing took. Called on the thread that handles the request, with the answer's status, headers and
// body as they will be sent. A chain that throws is not observed (the pipeline then answers with the error
// answer).
using RequestObserver = std::function<void(const Request&, const Response&, std::chrono::nanoseconds)>;

// The places where other layers plug into request handling; each default does the least. None may block,
// since they also run for requests answered on the poller thread.
struct PipelineHooks {
  ErrorAnswer errorAnswer = plainStatusAnswer;
  // Empty: every routed request reaches its handler.
  RouteCheck routeCheck;
  // Empty: requests are not observed.
  RequestObserver observer;
  StaticFiles staticFiles;
};

class RequestPipeline {
 public:
  // `filters` in registration order; the platform's request-observation filter is registered after them. See
  // Router for the precedence of `routeTables`.
  RequestPipeline(std::vector<std::shared_ptr<Filter>> filters, std::vector<RouteTable> routeTables,
                  PipelineHooks hooks = {});

  // The answer to `request`. Never throws: a failure escaping a filter, and a status outside 200 to 599
  // (which no client could take as an answer), end in the error answer with status 500. The answer to HEAD
  // does not send its body.
  Response handle(Request& request) const;

  // Whether handling the request may block, and so must leave the I/O thread; see Router.
  bool mayBlock(Request& request) const { return router_.mayBlock(request); }

  // Where the welcome page for "/" comes from ("static/index.html"), when there is one.
  std::optional<std::string> welcomePage() const { return router_.welcomePage(); }

 private:
  void runFilters(Request& request, Response& response) const;

  std::vector<std::shared_ptr<Filter>> filters_;
  Router router_;
  log::Logger logger_{"quorvane.platform.http.RequestPipeline"};
};

}  // namespace quorvane::platform::http
