// Makes every request UTF-8, whatever character set it declares.
#pragma once

#include "platform/http/Filter.hpp"

namespace quorvane::platform::http {

// Registered after the filters the pipeline is given, so a given filter of the same (highest) precedence
// still sees the request's declared encoding.
class CharacterEncodingFilter : public Filter {
 public:
  int order() const override { return kHighestPrecedence; }
  void doFilter(Request& request, Response& response, FilterChain& chain) override;
};

}  // namespace quorvane::platform::http
