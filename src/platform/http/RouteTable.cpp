// Route lookup; tables hold a handful of routes, so a linear search is enough.
#include "platform/http/RouteTable.hpp"

#include <stdexcept>

namespace quorvane::platform::http {

void RouteTable::add(std::string method, std::string path, Handler handler) {
  insert({std::move(method), std::move(path), std::move(handler), false});
}

void RouteTable::addInstant(std::string method, std::string path, Handler handler) {
  insert({std::move(method), std::move(path), std::move(handler), true});
}

void RouteTable::insert(Route route) {
  if (exact(route.method, route.path) != nullptr) {
    throw std::invalid_argument("Duplicate route: " + route.method + " " + route.path);
  }
  routes_.push_back(std::move(route));
}

const Handler* RouteTable::find(std::string_view method, std::string_view path) const {
  const Route* route = lookup(method, path);
  return route == nullptr ? nullptr : &route->handler;
}

std::vector<std::string> RouteTable::methods(std::string_view path) const {
  std::vector<std::string> methods;
  for (const Route& route : routes_) {
    if (route.path == path) methods.push_back(route.method);
  }
  return methods;
}

bool RouteTable::mayBlock(std::string_view method, std::string_view path) const {
  const Route* route = lookup(method, path);
  return route != nullptr && !route->instant;
}

const RouteTable::Route* RouteTable::lookup(std::string_view method, std::string_view path) const {
  const Route* route = exact(method, path);
  if (route == nullptr && method == "HEAD") route = exact("GET", path);
  return route;
}

const RouteTable::Route* RouteTable::exact(std::string_view method, std::string_view path) const {
  for (const Route& route : routes_) {
    if (route.method == method && route.path == path) return &route;
  }
  return nullptr;
}

}  // namespace quorvane::platform::http
