// Content negotiation of the management answers.
#pragma once

#include "platform/http/Request.hpp"

#include <optional>
#include <string_view>

namespace quorvane::platform::management {

// The management interface's own JSON types, newest first.
inline constexpr std::string_view kManagementV3Json = "application/vnd.talvessa.management.v3+json";
inline constexpr std::string_view kManagementV2Json = "application/vnd.talvessa.management.v2+json";

// The type of a management answer: the first of v3, v2 and "application/json" that the most preferred
// range of the Accept header admits (so a client that accepts any type, or sends no Accept header, gets
// v3); a type a range refuses with quality 0 is not chosen. Nothing when the header admits none of them or
// does not parse.
std::optional<std::string_view> managementContentType(const http::Request& request);

}  // namespace quorvane::platform::management
