// The page route; the page itself is the embedded template of the same name.
#include "controller/MyWebController.hpp"

#include "platform/http/Router.hpp"

namespace quorvane::controller {

void MyWebController::addRoutes(platform::http::RouteTable& table) {
  table.addInstant("GET", "/index", [this](platform::http::Request&, platform::http::Response& response) {
    views_.render(home(), response);
  });
}

}  // namespace quorvane::controller
