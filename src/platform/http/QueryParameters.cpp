// Query decoding for the few routes that take parameters.
#include "platform/http/QueryParameters.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace quorvane::platform::http {
namespace {

// The byte of the escape "%XX" at `at`; nothing when no two hexadecimal digits follow the "%".
std::optional<char> escapedByte(std::string_view text, std::size_t at) {
  if (at + 3 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + 1])) ||
      !std::isxdigit(static_cast<unsigned char>(text[at + 2]))) {
    return std::nullopt;
  }
  unsigned value = 0;
  std::from_chars(text.data() + at + 1, text.data() + at + 3, value, 16);
  return static_cast<char>(value);
}

std::string decoded(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      bytes += ' ';
      continue;
    }
    const std::optional<char> escaped = text[i] == '%' ? escapedByte(text, i) : std::nullopt;
    if (escaped) {
      bytes += *escaped;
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
