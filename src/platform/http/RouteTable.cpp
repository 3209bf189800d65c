// Route lookup; tables hold a handful of routes, so a linear search is enough.
#include "platform/http/RouteTable.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quorvane::platform::http {
namespace {

bool isParameter(std::string_view segment) {
  return segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
}

bool isRest(std::string_view segment) { return isParameter(segment) && segment[1] == '*'; }

// The text up to the next "/", and what follows that "/" (nothing when there is none).
std::pair<std::string_view, std::optional<std::string_view>> nextSegment(std::string_view path) {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return {path, std::nullopt};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

bool pathMatches(std::string_view pattern, std::string_view path) {
  const auto firstParameter = pattern.find('{');
  if (firstParameter == std::string_view::npos) return pattern == path;
  // Most paths differ from a pattern in its literal start; they need no segment walk.
  if (!path.starts_with(pattern.substr(0, firstParameter))) return false;
  std::optional<std::string_view> patternRest = pattern;
  std::optional<std::string_view> pathRest = path;
  while (patternRest && pathRest) {
    const auto [patternSegment, patternNext] = nextSegment(*patternRest);
    if (isRest(patternSegment) && !patternNext) return true;
    const auto [pathSegment, pathNext] = nextSegment(*pathRest);
    const bool segmentMatches =
        isParameter(patternSegment) ? !pathSegment.empty() : patternSegment == pathSegment;
    if (!segmentMatches) return false;
    patternRest = patternNext;
    pathRest = pathNext;
  }
  return !patternRest && !pathRest;
}

void RouteTable::add(std::string method, std::string path, Handler handler) {
  insert({std::move(method), std::move(path), std::move(handler), false});
}

void RouteTable::addInstant(std::string method, std::string path, Handler handler) {
  insert({std::move(method), std::move(path), std::move(handler), true});
}

void RouteTable::insert(Route route) {
  const bool duplicate = std::any_of(routes_.begin(), routes_.end(), [&](const Route& present) {
    return present.method == route.method && present.path == route.path;
  });
  if (duplicate) {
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
    if (pathMatches(route.path, path)) methods.push_back(route.method);
  }
  return methods;
}

std::string_view RouteTable::patternFor(std::string_view path) const {
  for (const Route& route : routes_) {
    if (pathMatches(route.path, path)) return route.path;
  }
  return {};
}

bool RouteTable::mayBlock(std::string_view method, std::string_view path) const {
  const Route* route = lookup(method, path);
  return route != nullptr && !route->instant;
}

const RouteTable::Route* RouteTable::lookup(std::string_view method, std::string_view path) const {
  const Route* route = matching(method, path);
  if (route == nullptr && method == "HEAD") route = matching("GET", path);
  return route;
}

const RouteTable::Route* RouteTable::matching(std::string_view method, std::string_view path) const {
  for (const Route& route : routes_) {
    if (route.method == method && pathMatches(route.path, path)) return &route;
  }
  return nullptr;
}

}  // namespace quorvane::platform::http
