// The media ranges of an Accept header in the order a server should try them.
#pragma once

#include "platform/http/AcceptHeader.hpp"

#include <vector>

namespace quorvane::platform::http {

// Higher quality first; at equal quality a concrete type before a wildcard subtype before "*/*"; otherwise
// the written order. Ranges of quality 0 refuse a type rather than ask for it, so they are left out.
std::vector<MediaRange> byPreference(std::vector<MediaRange> ranges);

// "*/*", "text/*" and suffix wildcards such as "application/*+json".
bool isWildcard(const MediaRange& range);

}  // namespace quorvane::platform::http
