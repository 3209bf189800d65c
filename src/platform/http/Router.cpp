// Route tables and route precedence as the service's clients see it, from the management routes down to
// the static files. Tables hold a handful of routes, so a linear search is enough.
#include "platform/http/Router.hpp"

#include "platform/http/AcceptHeader.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <stdexcept>
#include <typeinfo>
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

constexpr std::string_view kErrorPath = "/error";

// The methods of RFC 9110 section 9.3 in its order, then any others in the order they were routed, so that
// routes and static files list theirs alike.
constexpr std::array<std::string_view, 8> kMethodOrder = {"GET",    "HEAD",    "POST",    "PUT",
                                                          "DELETE", "CONNECT", "OPTIONS", "TRACE"};

std::size_t methodRank(std::string_view method) {
  return static_cast<std::size_t>(std::find(kMethodOrder.begin(), kMethodOrder.end(), method) -
                                  kMethodOrder.begin());
}

// Every method the path answers: those routed, and HEAD wherever GET is, since a GET route serves it too.
std::string allowValue(std::vector<std::string> methods) {
  const auto has = [&](std::string_view method) {
    return std::find(methods.begin(), methods.end(), method) != methods.end();
  };
  if (has("GET") && !has("HEAD")) methods.emplace_back("HEAD");
  std::stable_sort(methods.begin(), methods.end(),
                   [](const std::string& a, const std::string& b) { return methodRank(a) < methodRank(b); });
  std::string joined;
  for (const std::string& method : methods) joined += (joined.empty() ? "" : ", ") + method;
  return joined;
}

// The unqualified name of the type of the exception being handled ("runtime_error"), as meters tag it.
std::string currentFailureType() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "unknown";
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type->name();
  std::free(demangled);
  const auto lastScope = name.rfind("::");
  return lastScope == std::string::npos ? name : name.substr(lastScope + 2);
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

RouteMatch RouteTable::match(std::string_view method, std::string_view path) const {
  RouteMatch found;
  const Route* get = nullptr;
  for (const Route& route : routes_) {
    if (!pathMatches(route.path, path)) continue;
    if (found.pattern.empty()) found.pattern = route.path;
    if (route.method == method) {
      found.route = &route;
      return found;
    }
    if (get == nullptr && route.method == "GET") get = &route;
  }
  if (method == "HEAD") found.route = get;
  return found;
}

std::vector<std::string> RouteTable::methods(std::string_view path) const {
  std::vector<std::string> methods;
  for (const Route& route : routes_) {
    if (pathMatches(route.path, path)) methods.push_back(route.method);
  }
  return methods;
}

Router::Router(std::vector<RouteTable> tables, StaticFiles staticFiles, ErrorAnswer errorAnswer,
               RouteCheck routeCheck)
    : tables_(std::move(tables)),
      staticFiles_(std::move(staticFiles)),
      welcomeFile_(staticFiles_.find("/index.html")),
      errorAnswer_(std::move(errorAnswer)),
      routeCheck_(std::move(routeCheck)) {
  std::stable_sort(tables_.begin(), tables_.end(),
                   [](const RouteTable& a, const RouteTable& b) { return a.order() < b.order(); });
}

void Router::route(Request& request, Response& response) const {
  if (request.path() == kErrorPath) {
    const Handler directErrorAnswer = [this](Request& r, Response& s) {
      s.setStatus(500);
      errorAnswer_(r, s, 500);
    };
    return run(directErrorAnswer, request, response, true);
  }
  const RequestRouting& routing = locate(request);
  if (routing.route != nullptr)
    return run(routing.route->handler, request, response, routing.table->checked());
  if (routing.table != nullptr) {
    response.setHeader("Allow", allowValue(routing.table->methods(request.path())));
    return forwardToError(request, response, 405);
  }
  if (request.path() == "/" && welcomeFile_) return serveWelcomePage(request, response);
  serveStaticFile(request, response);
}

bool Router::mayBlock(Request& request) const {
  if (request.path() == kErrorPath) return false;
  const Route* route = locate(request).route;
  return route != nullptr && !route->instant;
}

void Router::forwardToError(Request& request, Response& response, int status) const {
  response.setBody({});
  response.setStatus(status);
  request.setInternalForward(true);
  // The error page is routed like any other page, so the check runs before it too; that covers a 405,
  // which no route took.
  if (!passesCheck(request, response)) return;
  try {
    errorAnswer_(request, response, status);
  } catch (...) {
    logger_.error("The error answer for status " + std::to_string(status) + " failed",
                  std::current_exception());
    plainStatusAnswer(request, response, status);
  }
}

std::optional<std::string> Router::welcomePage() const {
  if (!welcomeFile_) return std::nullopt;
  return welcomeFile_->location;
}

const RequestRouting& Router::locate(Request& request) const {
  RequestRouting& routing = request.routing();
  if (routing.located) return routing;
  routing.located = true;
  for (const RouteTable& table : tables_) {
    const RouteMatch match = table.match(request.method(), request.path());
    if (!match.knowsPath()) continue;
    routing.table = &table;
    routing.route = match.route;
    routing.pattern = match.pattern;
    break;
  }
  return routing;
}

void Router::run(const Handler& handler, Request& request, Response& response, bool checked) const {
  if (checked && !passesCheck(request, response)) return;
  try {
    handler(request, response);
  } catch (const ErrorStatus& answer) {
    forwardToError(request, response, answer.status());
  } catch (...) {
    request.routing().failureType = currentFailureType();
    logger_.error("Request processing failed: " + request.method() + " " + request.path(),
                  std::current_exception());
    forwardToError(request, response, 500);
  }
}

void Router::serveWelcomePage(Request& request, Response& response) const {
  request.routing().pattern = "/";
  if (!passesCheck(request, response)) return;
  if (!acceptsHtml(request)) return response.setStatus(406);
  request.setInternalForward(true);
  serveFile(*welcomeFile_, request, response);
}

void Router::serveStaticFile(Request& request, Response& response) const {
  if (!passesCheck(request, response)) return;
  const std::optional<StaticFile> file = staticFiles_.find(request.path());
  if (!file) return forwardToError(request, response, 404);
  request.routing().pattern = "/**";
  serveFile(*file, request, response);
}

void Router::serveFile(const StaticFile& file, Request& request, Response& response) const {
  if (request.method() != "GET" && request.method() != "HEAD") {
    response.setHeader("Allow", allowValue({"GET"}));
    return forwardToError(request, response, 405);
  }
  response.setHeader("Content-Type", std::string(file.contentType));
  response.setBody(std::string(file.bytes));
}

// Once per request: the error answer after a handler or a file that passed it does not ask again.
bool Router::passesCheck(Request& request, Response& response) const {
  RequestRouting& routing = request.routing();
  if (!routeCheck_ || routing.checked) return true;
  routing.checked = true;
  return routeCheck_(request, response);
}

}  // namespace quorvane::platform::http
