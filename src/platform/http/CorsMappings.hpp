// The cross-origin mappings of the web layer: which origins each path pattern admits at the route level.
#pragma once

#include "platform/http/AllowedOrigins.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

struct CorsMapping {
  // "/**" for every path, "/a/**" for "/a" and the paths below it, else one exact path.
  std::string pathPattern;
  std::shared_ptr<const AllowedOrigins> allowedOrigins;
};

// Filled once at start-up, while the routing is built; read-only afterwards.
class CorsMappings {
 public:
  void addMapping(std::string pathPattern, std::shared_ptr<const AllowedOrigins> allowedOrigins);

  // The first mapping, in the order added, whose pattern matches `path`; null when none does.
  const CorsMapping* find(std::string_view path) const;

 private:
  std::vector<CorsMapping> mappings_;
};

}  // namespace quorvane::platform::http
