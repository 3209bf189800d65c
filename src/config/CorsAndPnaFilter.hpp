// The cross-origin and Private Network Access headers on every answer, and the answer to every preflight.
#pragma once

#include "platform/http/CrossOriginCheck.hpp"
#include "platform/http/Filter.hpp"

#include <memory>

namespace quorvane::config {

// Runs first of all filters, once per request as it arrives. Only an admitted origin gets
// "Access-Control-Allow-Origin" (echoed as sent); a request without "Origin" gets "*". Every OPTIONS
// request, in any letter case and on any path, ends here with 200 and no body.
class CorsAndPnaFilter : public platform::http::Filter {
 public:
  explicit CorsAndPnaFilter(std::shared_ptr<const platform::http::AllowedOrigins> allowedOrigins)
      : allowedOrigins_(std::move(allowedOrigins)) {}

  int order() const override { return platform::http::kHighestPrecedence; }
  void doFilter(platform::http::Request& req, platform::http::Response& res,
                platform::http::FilterChain& chain) override;

 private:
  std::shared_ptr<const platform::http::AllowedOrigins> allowedOrigins_;
};

}  // namespace quorvane::config
