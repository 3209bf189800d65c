// The web configuration: one cross-origin mapping over every routed path, for the route-level check.
#pragma once

#include "platform/http/CrossOriginCheck.hpp"

#include <memory>

namespace quorvane::config {

class WebConfig : public platform::http::WebConfigurer {
 public:
  explicit WebConfig(std::shared_ptr<const platform::http::AllowedOrigins> allowedOrigins)
      : allowedOrigins_(std::move(allowedOrigins)) {}

  // Adds "/**" with the allowed-origin list.
  void addCorsMappings(platform::http::CorsMappings& registry) override;

 private:
  std::shared_ptr<const platform::http::AllowedOrigins> allowedOrigins_;
};

}  // namespace quorvane::config
