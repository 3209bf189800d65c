// The bytes of an answer as the connection writes them: the status line and header fields in one block, then
// the body. The server owns the framing fields, so a handler cannot announce a wrong length.
#pragma once

#include "platform/http/Response.hpp"

#include <string>

namespace quorvane::platform::http {

struct WireAnswer {
  // The status line and header fields, ended by the empty line.
  std::string head;
  std::string body;
};

// The HTTP/1.1 answer, framed by Content-Length (announced but not sent for HEAD), with a Date field and
// the Connection field that says whether the connection stays open; an HTTP/1.0 client is told
// "keep-alive" explicitly, as it would otherwise assume a close. Framing, Date and Connection fields the
// handler set are dropped; fields of one name go out together, where the first of them stood.
WireAnswer toWireAnswer(Response&& response, bool keepAlive, bool http10Client);

// An answer with `status`, an empty body and no fields of a handler.
WireAnswer plainWireAnswer(int status, bool keepAlive, bool http10Client);

}  // namespace quorvane::platform::http
