// Path patterns of cross-origin mappings: only the forms the web layer uses.
#include "platform/http/CorsMappings.hpp"

namespace quorvane::platform::http {
namespace {

constexpr std::string_view kSubtree = "/**";

bool matches(std::string_view pattern, std::string_view path) {
  if (!pattern.ends_with(kSubtree)) return pattern == path;
  const std::string_view base = pattern.substr(0, pattern.size() - kSubtree.size());
  return path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '/');
}

}  // namespace

void CorsMappings::addMapping(std::string pathPattern, std::shared_ptr<const AllowedOrigins> allowedOrigins) {
  mappings_.push_back({std::move(pathPattern), std::move(allowedOrigins)});
}

const CorsMapping* CorsMappings::find(std::string_view path) const {
  for (const CorsMapping& mapping : mappings_) {
    if (matches(mapping.pathPattern, path)) return &mapping;
  }
  return nullptr;
}

}  // namespace quorvane::platform::http
