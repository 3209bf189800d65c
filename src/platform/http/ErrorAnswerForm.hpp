// Which form of the generic error answer a request gets, from its Accept header.
#pragma once

#include "platform/http/Request.hpp"

namespace quorvane::platform::http {

enum class ErrorAnswerForm { Html, Json, Empty };

// The error answer has an HTML form and a form of no declared type that writes JSON. When the request
// admits HTML, its ranges are tried in preference order: the first that is "text/html" or "text/*" picks
// HTML, the first that is "*/*" picks JSON (so "*/*" alone, or no Accept header, gets JSON). A request
// that does not admit HTML gets JSON when it admits "application/json", else the empty form; so does one
// whose Accept header does not parse, as nothing it asks for can be known.
ErrorAnswerForm errorAnswerForm(const Request& request);

}  // namespace quorvane::platform::http
