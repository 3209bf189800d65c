// The generic error answer: what a request that fails, or finds no route, gets back.
#pragma once

#include "platform/http/Request.hpp"
#include "platform/http/Response.hpp"

namespace quorvane::platform::http {

// Installed as the pipeline's ErrorAnswer. Writes, by errorAnswerForm, either a fixed HTML page
// ("text/html;charset=UTF-8") with the time and "<reason> (status <code>)", or a JSON object
// ("application/json") with "timestamp", "status", "error" and "path" in this order, or no body at all.
// The reason is the status's phrase, "Http Status <code>" for a code without one. A request for "/error"
// itself has no failure behind it: it is answered 500, with status 999 and error "None" and no "path".
// Headers set before the failure stay; no failure text of any kind is written.
void genericErrorAnswer(const Request& request, Response& response, int status);

}  // namespace quorvane::platform::http
