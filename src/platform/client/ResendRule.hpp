// When a request is sent a second time, and how long the client waits before it does.
#pragma once

#include "platform/http/Headers.hpp"

#include <chrono>
#include <string_view>

namespace quorvane::platform::client {

// 429 and 503 are re-sent once, after a wait, whatever the method.
bool isResendStatus(int status);

// The idempotent methods of RFC 9110 section 9.2.2, the only ones re-sent after an unanswered request.
bool isIdempotent(std::string_view method);

// The wait the reply's first "Retry-After" asks for, as delta-seconds or as an HTTP-date from `now`; 1 second
// when it is absent, unreadable or not positive; never more than `bound`.
std::chrono::milliseconds resendDelay(const http::Headers& replyHeaders,
                                      std::chrono::system_clock::time_point now,
                                      std::chrono::milliseconds bound);

}  // namespace quorvane::platform::client
