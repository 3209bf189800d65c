// Routing of a request that passed the filters: route tables, the welcome page, static files, and the
// error answer for whatever ends in an error status.
#pragma once

#include "platform/http/ErrorAnswer.hpp"
#include "platform/http/RouteTable.hpp"
#include "platform/http/StaticFiles.hpp"
#include "platform/log/Logger.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

// Request attributes the router leaves for the filters that look at the answer afterwards: the path pattern
// of the route that took the request ("/**" for a static file, "/" for the welcome page; absent when nothing
// took it), and the type of the failure that escaped a handler. Short names, so that setting them on every
// request allocates no key.
inline constexpr std::string_view kRoutePatternAttribute = "routePattern";
inline constexpr std::string_view kHandlerFailureAttribute = "handlerFailure";

// Runs after a route, the welcome page or the static files took the request and before its handler.
// Returns false when it has answered the request itself (such as 403 for a refused cross-origin request);
// the handler is then not run. It is not asked for requests that end in 405 for lack of a method.
using RouteCheck = std::function<bool(const Request&, Response&)>;

// Precedence: a request for "/error" goes to the error answer; then the route tables in ascending order
// (the first that knows the path decides: its handler, else 405 with "Allow" listing the path's methods);
// a table that is not checked skips the route check; then, for "/" when "static/index.html" exists, the
// welcome page (that file, as an internal forward) for a request that accepts HTML and 406 with an empty body
// for one that does not; last the static files, GET and HEAD only (405 otherwise), 404 when no file has the
// path.
class Router {
 public:
  Router(std::vector<RouteTable> tables, StaticFiles staticFiles, ErrorAnswer errorAnswer,
         RouteCheck routeCheck);

  void route(Request& request, Response& response) const;

  // Whether routing `method` on `path` may run a handler that blocks. Neither filters nor internal
  // forwards change either, so this holds whatever the filters do.
  bool mayBlock(std::string_view method, std::string_view path) const;

  // Ends the request in the error answer for `status`, as an internal forward.
  void forwardToError(Request& request, Response& response, int status) const;

  // Where the welcome page comes from ("static/index.html"), when there is one.
  std::optional<std::string> welcomePage() const;

 private:
  void run(const Handler& handler, Request& request, Response& response, bool checked = true) const;
  void serveWelcomePage(Request& request, Response& response) const;
  void serveStaticFile(Request& request, Response& response) const;
  void serveFile(const StaticFile& file, Request& request, Response& response) const;
  bool passesCheck(const Request& request, Response& response) const;

  std::vector<RouteTable> tables_;
  StaticFiles staticFiles_;
  std::optional<StaticFile> welcomeFile_;
  ErrorAnswer errorAnswer_;
  RouteCheck routeCheck_;
  log::Logger logger_{"quorvane.platform.http.Router"};
};

}  // namespace quorvane::platform::http
