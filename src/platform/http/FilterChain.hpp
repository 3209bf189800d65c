// The rest of the filters of one request, ending in the router.
#pragma once

#include "platform/http/Filter.hpp"

#include <functional>
#include <memory>
#include <span>

namespace quorvane::platform::http {

class FilterChain {
 public:
  using Terminal = std::function<void(Request&, Response&)>;

  FilterChain(std::span<const std::shared_ptr<Filter>> filters, const Terminal& terminal);

  // Runs the next filter, or the terminal after the last one.
  void doFilter(Request& request, Response& response);

 private:
  std::span<const std::shared_ptr<Filter>> remaining_;
  const Terminal& terminal_;
};

}  // namespace quorvane::platform::http
