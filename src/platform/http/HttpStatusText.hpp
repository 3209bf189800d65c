// The reason phrases of the HTTP status codes the server knows by name.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane::platform::http {

// The phrase of one of the 65 known codes: 100 to 103, 200 to 208, 226, 300 to 305, 307, 308, 400 to 426,
// 428, 429, 431, 451 and 500 to 511. Nothing for any other value.
std::optional<std::string_view> reasonPhrase(int status);

}  // namespace quorvane::platform::http
