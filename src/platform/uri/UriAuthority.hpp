// The authority component: a server authority when it is one, a registry name otherwise (RFC 2396 3.2).
#pragma once

#include "platform/uri/Uri.hpp"

#include <cstddef>
#include <string_view>

namespace quorvane::platform::uri {

// Reads the authority in [from, to) of `input` into `uri`; throws UriSyntaxError when it is neither form.
void parseAuthority(std::string_view input, std::size_t from, std::size_t to, Uri& uri);

}  // namespace quorvane::platform::uri
