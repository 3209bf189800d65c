// Origin admission, path mappings and the check, in the order the cross-origin rules need it: the Vary
// lines go on every checked answer, so a cache never serves one origin's answer to another; refusals come
// last. A page's origin never ends in "/", but configured entries and some clients add one.
#include "platform/http/CrossOriginCheck.hpp"

#include "platform/http/LocalHosts.hpp"
#include "platform/text/Ascii.hpp"
#include "platform/uri/Uri.hpp"
#include "platform/uri/UriSyntaxError.hpp"

#include <algorithm>
#include <array>

namespace quorvane::platform::http {
namespace {

std::string_view withoutTrailingSlash(std::string_view origin) {
  if (origin.ends_with('/')) origin.remove_suffix(1);
  return origin;
}

constexpr std::string_view kSubtree = "/**";

bool matches(std::string_view pattern, std::string_view path) {
  if (!pattern.ends_with(kSubtree)) return pattern == path;
  const std::string_view base = pattern.substr(0, pattern.size() - kSubtree.size());
  return path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '/');
}

// The scheme of the server's own listener.
constexpr std::string_view kOwnScheme = "http";

void addVary(Response& response) {
  static constexpr std::array<std::string_view, 3> kVary = {"Origin", "Access-Control-Request-Method",
                                                            "Access-Control-Request-Headers"};
  for (const std::string_view value : kVary) {
    const std::vector<std::string_view> present = response.headers().getAll("Vary");
    if (std::find(present.begin(), present.end(), value) == present.end()) {
      response.addHeader("Vary", std::string(value));
    }
  }
}

int portOrDefault(std::string_view scheme, int port) {
  if (port != -1) return port;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

bool isSameOrigin(const uri::Uri& origin, const Request& request) {
  const std::optional<std::string_view> hostHeader = request.header("Host");
  if (!hostHeader || !origin.scheme || !origin.host) return false;
  const std::optional<HostAndPort> own = parseHostHeader(text::trimBlanks(*hostHeader));
  if (!own) return false;
  return *origin.scheme == kOwnScheme && *origin.host == own->host &&
         portOrDefault(*origin.scheme, origin.port) == portOrDefault(kOwnScheme, own->port);
}

bool refuse(Response& response) {
  response.setStatus(403);
  response.setHeader("Content-Type", "text/plain");
  response.setBody("Invalid CORS request");
  return false;
}

}  // namespace

AllowedOrigins::AllowedOrigins(std::vector<std::string> origins) : origins_(std::move(origins)) {
  for (std::string& origin : origins_) origin = std::string(withoutTrailingSlash(origin));
}

bool AllowedOrigins::admits(std::string_view origin) const {
  const std::string_view wanted = withoutTrailingSlash(origin);
  return std::any_of(origins_.begin(), origins_.end(),
                     [wanted](const std::string& entry) { return text::equalsIgnoreCase(entry, wanted); });
}

void CorsMappings::addMapping(std::string pathPattern, std::shared_ptr<const AllowedOrigins> allowedOrigins) {
  mappings_.push_back({std::move(pathPattern), std::move(allowedOrigins)});
}

const CorsMapping* CorsMappings::find(std::string_view path) const {
  for (const CorsMapping& mapping : mappings_) {
    if (matches(mapping.pathPattern, path)) return &mapping;
  }
  return nullptr;
}

bool CrossOriginCheck::operator()(const Request& request, Response& response) const {
  const CorsMapping* mapping = mappings_.find(request.path());
  if (mapping == nullptr) return true;
  addVary(response);
  const std::optional<std::string_view> origin = request.header("Origin");
  if (!origin) return true;
  uri::Uri parsed;
  try {
    parsed = uri::parseUri(*origin);
  } catch (const uri::UriSyntaxError&) {
    return refuse(response);
  }
  if (isSameOrigin(parsed, request)) return true;
  if (response.header("Access-Control-Allow-Origin")) return true;
  if (mapping->allowedOrigins->admits(*origin)) return true;
  return refuse(response);
}

}  // namespace quorvane::platform::http
