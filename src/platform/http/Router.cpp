// Route precedence as the service's clients see it, from the management routes down to the static files.
#include "platform/http/Router.hpp"

#include "platform/http/AcceptHeader.hpp"
#include "platform/http/ErrorAnswer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace quorvane::platform::http {
namespace {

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
    return run(directErrorAnswer, request, response);
  }
  for (const RouteTable& table : tables_) {
    const std::vector<std::string> methods = table.methods(request.path());
    if (methods.empty()) continue;
    request.setAttribute(std::string(kRoutePatternAttribute), std::string(table.patternFor(request.path())));
    const Handler* handler = table.find(request.method(), request.path());
    if (handler != nullptr) return run(*handler, request, response, table.checked());
    response.setHeader("Allow", allowValue(methods));
    return forwardToError(request, response, 405);
  }
  if (request.path() == "/" && welcomeFile_) return serveWelcomePage(request, response);
  serveStaticFile(request, response);
}

bool Router::mayBlock(std::string_view method, std::string_view path) const {
  if (path == kErrorPath) return false;
  for (const RouteTable& table : tables_) {
    if (!table.methods(path).empty()) return table.mayBlock(method, path);
  }
  return false;
}

void Router::forwardToError(Request& request, Response& response, int status) const {
  response.setBody({});
  response.setStatus(status);
  request.setInternalForward(true);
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

void Router::run(const Handler& handler, Request& request, Response& response, bool checked) const {
  if (checked && !passesCheck(request, response)) return;
  try {
    handler(request, response);
  } catch (const ErrorStatus& answer) {
    forwardToError(request, response, answer.status());
  } catch (...) {
    request.setAttribute(std::string(kHandlerFailureAttribute), currentFailureType());
    logger_.error("Request processing failed: " + request.method() + " " + request.path(),
                  std::current_exception());
    forwardToError(request, response, 500);
  }
}

void Router::serveWelcomePage(Request& request, Response& response) const {
  request.setAttribute(std::string(kRoutePatternAttribute), "/");
  if (!passesCheck(request, response)) return;
  if (!acceptsHtml(request)) return response.setStatus(406);
  request.setInternalForward(true);
  serveFile(*welcomeFile_, request, response);
}

void Router::serveStaticFile(Request& request, Response& response) const {
  if (!passesCheck(request, response)) return;
  const std::optional<StaticFile> file = staticFiles_.find(request.path());
  if (!file) return forwardToError(request, response, 404);
  request.setAttribute(std::string(kRoutePatternAttribute), "/**");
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

bool Router::passesCheck(const Request& request, Response& response) const {
  return !routeCheck_ || routeCheck_(request, response);
}

}  // namespace quorvane::platform::http
