// What a caller asks a client to send.
#pragma once

#include "platform/client/Headers.hpp"

#include <string>

namespace quorvane::platform::client {

struct ClientRequest {
  std::string method;     // sent exactly as written, e.g. "RDSERVICE"
  std::string uri;        // an absolute http or https URI
  Headers headers = {};   // sent first, in this order; the client adds only what is missing
  std::string body = {};  // always sent with "Content-Length", never chunked
};

}  // namespace quorvane::platform::client
