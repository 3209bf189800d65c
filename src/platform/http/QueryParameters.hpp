// The parameters of a query string, as forms and links write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

// The values of every parameter `name` in `query` (the text after "?"), in order: parameters are split at
// "&", name and value at the first "=" (a parameter without one has the empty value), and both are
// decoded, "+" as a blank and "%XX" as that byte; a "%" not followed by two hexadecimal digits stays as it
// is. Bytes that do not form UTF-8 become U+FFFD.
std::vector<std::string> queryValues(std::string_view query, std::string_view name);

}  // namespace quorvane::platform::http
