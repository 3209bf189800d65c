// The platform's cross-origin rules: the admitted origins, the path mappings that apply them, the interface
// through which components add mappings, and the route-level check that refuses what no mapping admits.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

// The browser origins admitted to cross-origin requests. Read-only once built, so shared by every worker
// without a lock. Each entry is an exact origin; "*" is no wildcard.
class AllowedOrigins {
 public:
  explicit AllowedOrigins(std::vector<std::string> origins);

  // True when `origin`, with one trailing "/" removed, equals an entry (compared the same way) without
  // regard to letter case. An empty list admits nothing.
  bool admits(std::string_view origin) const;

 private:
  std::vector<std::string> origins_;
};

struct CorsMapping {
  // "/**" for every path, "/a/**" for "/a" and the paths below it, else one exact path.
  std::string pathPattern;
  std::shared_ptr<const AllowedOrigins> allowedOrigins;
};

// Which origins each path pattern admits at the route level. Filled once at start-up, while the routing is
// built; read-only afterwards.
class CorsMappings {
 public:
  void addMapping(std::string pathPattern, std::shared_ptr<const AllowedOrigins> allowedOrigins);

  // The first mapping, in the order added, whose pattern matches `path`; null when none does.
  const CorsMapping* find(std::string_view path) const;

 private:
  std::vector<CorsMapping> mappings_;
};

// Implemented by components that shape the routing; each is asked once at start-up.
class WebConfigurer {
 public:
  virtual ~WebConfigurer() = default;
  virtual void addCorsMappings(CorsMappings& mappings) = 0;
};

// The router runs it once per routed request, before the handler or the error answer, whichever comes
// first: routes, the welcome page, static files and the error page. A path no mapping covers is not
// checked. OPTIONS requests never get here: the cross-origin filter answers them.
//
// For a checked path: adds the "Vary" lines "Origin", "Access-Control-Request-Method" and
// "Access-Control-Request-Headers" (each once); then passes a request without "Origin", a same-origin
// request (scheme "http", host and port of "Host"), one whose answer already carries
// "Access-Control-Allow-Origin", and one whose origin the mapping admits. It answers 403 "Invalid CORS
// request" to the rest and to an "Origin" that is no URI.
class CrossOriginCheck {
 public:
  explicit CrossOriginCheck(CorsMappings mappings) : mappings_(std::move(mappings)) {}

  // False when it has answered the request itself.
  bool operator()(const Request& request, Response& response) const;

 private:
  CorsMappings mappings_;
};

}  // namespace quorvane::platform::http
