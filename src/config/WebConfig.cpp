// The mapping admits the same list as the cross-origin filter, so the two layers never disagree.
#include "config/WebConfig.hpp"

namespace quorvane::config {

void WebConfig::addCorsMappings(platform::http::CorsMappings& registry) {
  registry.addMapping("/**", allowedOrigins_);
}

}  // namespace quorvane::config
