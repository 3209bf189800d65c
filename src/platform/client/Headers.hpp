// Header fields in wire order, names in the case they were written, looked up without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::platform::client {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The value of the first field of that name, or nullptr.
const std::string* findHeader(const Headers& headers, std::string_view name);

// Every value of the fields of that name, in order.
std::vector<std::string> headerValues(const Headers& headers, std::string_view name);

void removeHeader(Headers& headers, std::string_view name);

}  // namespace quorvane::platform::client
