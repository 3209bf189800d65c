// Query decoding for the few routes that take parameters.
#include "platform/http/QueryParameters.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>

namespace quorvane::platform::http {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decoded(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      bytes += ' ';
      continue;
    }
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
      continue;
    }
    bytes += text[i];
  }
  return text::toValidUtf8(bytes);
}

}  // namespace

std::vector<std::string> queryValues(std::string_view query, std::string_view name) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view parameter = query.substr(start, end - start);
    start = end + 1;
    if (parameter.empty()) continue;
    const std::size_t equals = parameter.find('=');
    if (decoded(parameter.substr(0, equals)) != name) continue;
    values.push_back(equals == std::string_view::npos ? "" : decoded(parameter.substr(equals + 1)));
  }
  return values;
}

}  // namespace quorvane::platform::http
