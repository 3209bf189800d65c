// Routing of a request that passed the filters: the route tables, the welcome page, static files, the route
// check, and the error answer for whatever ends in an error status.
#pragma once

#include "platform/http/ErrorAnswer.hpp"
#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"
#include "platform/http/StaticFiles.hpp"
#include "platform/log/Logger.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

// Runs on a worker thread and may block (for minutes, on a device), unless added as instant. A handler that
// throws ends in the error answer with status 500. Handlers are shared by all threads that run requests.
using Handler = std::function<void(Request&, Response&)>;

// Order values of the tables the platform knows; lower is asked first.
inline constexpr int kManagementRouteOrder = -100;
inline constexpr int kServiceRouteOrder = 0;

// A route's path is matched exactly, except for two kinds of segment: "{name}" takes any one non-empty
// segment, and "{*name}", as the last segment, takes the rest of the path (one or more segments, the last
// possibly empty: "/a/{*rest}" takes "/a/" and "/a/b/c" but not "/a").
bool pathMatches(std::string_view pattern, std::string_view path);

struct Route {
  std::string method;
  std::string path;
  Handler handler;
  // Never blocks: it runs on the I/O thread, saving two thread hand-offs.
  bool instant;
};

// What a table has for a request, found in one pass over its routes.
struct RouteMatch {
  // The route of the request's method (HEAD falls back to GET); null when the path has none for it.
  const Route* route = nullptr;
  // The path pattern of the first route that takes the path, whatever its method; empty when none does.
  std::string_view pattern;

  bool knowsPath() const { return !pattern.empty(); }
};

class RouteTable {
 public:
  // A table whose routes are not `checked` skips the router's route check (the management routes have no
  // cross-origin settings).
  explicit RouteTable(int order, bool checked = true) : order_(order), checked_(checked) {}

  // Throws std::invalid_argument when the table already routes `method` on `path`.
  void add(std::string method, std::string path, Handler handler);
  // For a handler that never blocks: a wait on the I/O thread would hold up every connection there. Throws
  // as add does.
  void addInstant(std::string method, std::string path, Handler handler);

  int order() const { return order_; }
  bool checked() const { return checked_; }

  RouteMatch match(std::string_view method, std::string_view path) const;
  // The methods routed on `path` in the order they were added, for the "Allow" line of a 405.
  std::vector<std::string> methods(std::string_view path) const;

 private:
  void insert(Route route);

  int order_;
  bool checked_;
  std::vector<Route> routes_;
};

// A component that serves routes, such as a controller: it adds its handlers to the service's route table.
class RouteSource {
 public:
  virtual ~RouteSource() = default;

  // Called once, while the pipeline is built; the handlers added may keep references to the component.
  virtual void addRoutes(RouteTable& table) = 0;
};

// Runs after a route, the welcome page or the static files took the request and before its handler or its
// error answer, once per request. Returns false when it has answered the request itself (such as 403 for a
// refused cross-origin request); the handler or error answer is then not run.
using RouteCheck = std::function<bool(const Request&, Response&)>;

// Precedence: a request for "/error" goes to the error answer; then the route tables in ascending order
// (the first that knows the path decides: its handler, else 405 with "Allow" listing the path's methods);
// a table that is not checked skips the route check before its handlers; then, for "/" when
// "static/index.html" exists, the welcome page (that file, as an internal forward) for a request that
// accepts HTML and 406 with an empty body for one that does not; last the static files, GET and HEAD only
// (405 otherwise), 404 when no file has the path.
class Router {
 public:
  Router(std::vector<RouteTable> tables, StaticFiles staticFiles, ErrorAnswer errorAnswer,
         RouteCheck routeCheck);

  void route(Request& request, Response& response) const;

  // Whether routing the request may run a handler that blocks. Neither filters nor internal forwards change
  // its method or path, so this holds whatever the filters do; the route found is kept in the request, so
  // that routing it later does not look again.
  bool mayBlock(Request& request) const;

  // Ends the request in the error answer for `status`, as an internal forward.
  void forwardToError(Request& request, Response& response, int status) const;

  // Where the welcome page comes from ("static/index.html"), when there is one.
  std::optional<std::string> welcomePage() const;

 private:
  const RequestRouting& locate(Request& request) const;
  void run(const Handler& handler, Request& request, Response& response, bool checked) const;
  void serveWelcomePage(Request& request, Response& response) const;
  void serveStaticFile(Request& request, Response& response) const;
  void serveFile(const StaticFile& file, Request& request, Response& response) const;
  bool passesCheck(Request& request, Response& response) const;

  std::vector<RouteTable> tables_;
  StaticFiles staticFiles_;
  std::optional<StaticFile> welcomeFile_;
  ErrorAnswer errorAnswer_;
  RouteCheck routeCheck_;
  log::Logger logger_{"quorvane.platform.http.Router"};
};

}  // namespace quorvane::platform::http
