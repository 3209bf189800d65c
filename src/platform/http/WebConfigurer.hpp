// The web layer's configuration interface, implemented by components that shape the routing.
#pragma once

#include "platform/http/CorsMappings.hpp"

namespace quorvane::platform::http {

// Every component that implements it is asked once at start-up, while the routing is built.
class WebConfigurer {
 public:
  virtual ~WebConfigurer() = default;
  virtual void addCorsMappings(CorsMappings& mappings) = 0;
};

}  // namespace quorvane::platform::http
