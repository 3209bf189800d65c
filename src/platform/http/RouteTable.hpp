// A table of routes: handlers by method and path pattern.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

#include <functional>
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

class RouteTable {
 public:
  // A table whose routes are not `checked` skips the router's route check (the management routes have no
  // cross-origin settings).
  explicit RouteTable(int order, bool checked = true) : order_(order), checked_(checked) {}

  // Throws std::invalid_argument when the table already routes `method` on `path`.
  void add(std::string method, std::string path, Handler handler);
  // For a handler that never blocks: it runs on the poller thread, saving two thread hand-offs, and a
  // wait there would hold up every connection. Throws as add does.
  void addInstant(std::string method, std::string path, Handler handler);

  int order() const { return order_; }
  bool checked() const { return checked_; }

  // The handler for `method` on `path`; HEAD falls back to the GET route. Null when there is none.
  const Handler* find(std::string_view method, std::string_view path) const;
  // The methods routed on `path` in the order they were added; empty when the table knows no such path.
  std::vector<std::string> methods(std::string_view path) const;
  // The path pattern of the first route that takes `path`, whatever its method; empty when there is none.
  std::string_view patternFor(std::string_view path) const;
  // Whether the handler for `method` on `path` is one that may block; false when there is none.
  bool mayBlock(std::string_view method, std::string_view path) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
    bool instant;
  };
  void insert(Route route);
  const Route* lookup(std::string_view method, std::string_view path) const;
  // The first route of exactly `method` that takes `path`.
  const Route* matching(std::string_view method, std::string_view path) const;

  int order_;
  bool checked_;
  std::vector<Route> routes_;
};

}  // namespace quorvane::platform::http
