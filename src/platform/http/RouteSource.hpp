// A component that serves routes: the application core asks every such component for them at start-up.
#pragma once

#include "platform/http/RouteTable.hpp"

namespace quorvane::platform::http {

class RouteSource {
 public:
  virtual ~RouteSource() = default;
  virtual void addRoutes(RouteTable& table) = 0;
};

}  // namespace quorvane::platform::http
