// The page controller: the demonstration page at "/index".
#pragma once

#include "platform/http/Router.hpp"
#include "platform/http/StaticFiles.hpp"

#include <string>

namespace quorvane::controller {

class MyWebController : public platform::http::RouteSource {
 public:
  // GET "/index" renders the view that `home` names.
  void addRoutes(platform::http::RouteTable& table) override;

  std::string home() const { return "index"; }

 private:
  platform::http::TemplateViews views_;
};

}  // namespace quorvane::controller
