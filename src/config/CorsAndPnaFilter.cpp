// The headers go out in this order whatever the origin; a refused origin lacks only the one that grants,
// which is enough for the browser to withhold the answer or refuse the preflight.
#include "config/CorsAndPnaFilter.hpp"

#include "platform/http/Filter.hpp"
#include "platform/text/Ascii.hpp"

namespace quorvane::config {
namespace {

namespace http = platform::http;

constexpr const char* kDefaultAllowedHeaders =
    "Origin, Content-Type, Accept, Authorization, X-Requested-With";

}  // namespace

void CorsAndPnaFilter::doFilter(http::Request& req, http::Response& res, http::FilterChain& chain) {
  const std::string_view origin = req.header("Origin").value_or("");
  if (origin.empty()) {
    res.setHeader("Access-Control-Allow-Origin", "*");
  } else {
    if (allowedOrigins_->admits(origin)) res.setHeader("Access-Control-Allow-Origin", std::string(origin));
    res.setHeader("Vary", "Origin");
  }
  res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
  const std::string requestedHeaders = req.listHeader("Access-Control-Request-Headers").value_or("");
  res.setHeader("Access-Control-Allow-Headers",
                requestedHeaders.empty() ? kDefaultAllowedHeaders : requestedHeaders);
  res.setHeader("Access-Control-Expose-Headers", "Content-Length, Content-Type, Date");
  res.setHeader("Access-Control-Allow-Credentials", "true");
  res.setHeader("Access-Control-Max-Age", "3600");
  // Granted to every preflight without reading Access-Control-Request-Private-Network: the origin rule
  // above is what decides whether a page may read the answer.
  res.setHeader("Access-Control-Allow-Private-Network", "true");
  if (platform::text::equalsIgnoreCase(req.method(), "OPTIONS")) return res.setStatus(200);
  chain.doFilter(req, res);
}

}  // namespace quorvane::config
