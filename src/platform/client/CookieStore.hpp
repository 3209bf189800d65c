// The cookies of one request: taken from each of its replies and sent back on its redirects and re-send.
#pragma once

#include "platform/http/Headers.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::client {

class CookieStore {
 public:
  // Keeps the name and value of every "Set-Cookie" of a reply from `host`, a later value replacing an
  // earlier.
  void take(std::string_view host, const http::Headers& replyHeaders);
  // The "Cookie" value for a request to `host` ("a=1; b=2"), empty when there is none.
  std::string cookieHeader(std::string_view host) const;

 private:
  struct Cookie {
    std::string host;
    std::string name;
    std::string value;
  };
  void keep(std::string_view host, std::string_view setCookie);

  std::vector<Cookie> cookies_;
};

}  // namespace quorvane::platform::client
