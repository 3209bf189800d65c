// The final reply of a request, after its redirects and re-send, with the body read whole.
#pragma once

#include "platform/client/Headers.hpp"

#include <string>

namespace quorvane::platform::client {

struct ClientReply {
  int status = 0;
  Headers headers;   // as received, except the coding fields of a body the client decoded
  std::string body;  // with the known "Content-Encoding" codings undone
};

}  // namespace quorvane::platform::client
