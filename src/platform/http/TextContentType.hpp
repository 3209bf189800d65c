// Content negotiation for an answer that is plain text.
#pragma once

#include "platform/http/Request.hpp"

#include <optional>
#include <string>

namespace quorvane::platform::http {

// The Content-Type of a text answer to `request`: "text/plain;charset=UTF-8" when it has no Accept header
// or accepts any type; otherwise the first concrete type it prefers, with ";charset=UTF-8" unless it is a
// JSON type, which carries no charset. "text/*" gives text/plain and "application/*" application/json.
// Nothing when no type the request accepts can carry the text, or its Accept header does not parse.
std::optional<std::string> textContentType(const Request& request);

}  // namespace quorvane::platform::http
