// A component that serves routes, such as a controller: it adds its handlers to the service's route table.
#pragma once

#include "platform/http/RouteTable.hpp"

namespace quorvane::platform::http {

class RouteSource {
 public:
  virtual ~RouteSource() = default;

  // Called once, while the pipeline is built; the handlers added may keep references to the component.
  virtual void addRoutes(RouteTable& table) = 0;
};

}  // namespace quorvane::platform::http
