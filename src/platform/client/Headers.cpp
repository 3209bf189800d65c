// Case-insensitive lookups over a header list, as RFC 9110 section 5.1 compares field names.
#include "platform/client/Headers.hpp"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace quorvane::platform::client {

static bool named(const std::pair<std::string, std::string>& field, std::string_view name) {
  return boost::beast::iequals(field.first, name);
}

const std::string* findHeader(const Headers& headers, std::string_view name) {
  auto found = std::find_if(headers.begin(), headers.end(), [name](const auto& f) { return named(f, name); });
  return found == headers.end() ? nullptr : &found->second;
}

std::vector<std::string> headerValues(const Headers& headers, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& field : headers) {
    if (named(field, name)) values.push_back(field.second);
  }
  return values;
}

void removeHeader(Headers& headers, std::string_view name) {
  std::erase_if(headers, [name](const auto& f) { return named(f, name); });
}

}  // namespace quorvane::platform::client
