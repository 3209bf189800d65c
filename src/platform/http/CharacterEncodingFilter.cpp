// Request text (bodies read as text) is decoded as UTF-8; answers keep the character set they declare.
#include "platform/http/CharacterEncodingFilter.hpp"

#include "platform/http/FilterChain.hpp"

namespace quorvane::platform::http {

void CharacterEncodingFilter::doFilter(Request& request, Response& response, FilterChain& chain) {
  request.setCharacterEncoding("UTF-8");
  chain.doFilter(request, response);
}

}  // namespace quorvane::platform::http
