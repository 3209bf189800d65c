// Route lookup; tables hold a handful of routes, so a linear search is enough.
#include "platform/http/RouteTable.hpp"

#include <stdexcept>

namespace quorvane::platform::http {

void RouteTable::add(std::string method, std::string path, Handler handler) {
  if (exact(method, path) != nullptr) throw std::invalid_argument("Duplicate route: " + method + " " + path);
  routes_.push_back({std::move(method), std::move(path), std::move(handler)});
}

const Handler* RouteTable::find(std::string_view method, std::string_view path) const {
  const Route* route = exact(method, path);
  if (route == nullptr && method == "HEAD") route = exact("GET", path);
  return route == nullptr ? nullptr : &route->handler;
}

std::vector<std::string> RouteTable::methods(std::string_view path) const {
  std::vector<std::string> methods;
  for (const Route& route : routes_) {
    if (route.path == path) methods.push_back(route.method);
  }
  return methods;
}

const RouteTable::Route* RouteTable::exact(std::string_view method, std::string_view path) const {
  for (const Route& route : routes_) {
    if (route.method == method && route.path == path) return &route;
  }
  return nullptr;
}

}  // namespace quorvane::platform::http
