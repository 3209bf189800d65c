// The request's character encoding and the decoding of its body as text.
#include "platform/http/Request.hpp"

#include "platform/text/Utf8.hpp"

namespace quorvane::platform::http {
namespace {

// The charset parameter of a Content-Type value, unquoted; empty when there is none.
std::string declaredCharset(std::optional<std::string_view> contentType) {
  if (!contentType) return {};
  std::string_view rest = *contentType;
  for (auto semicolon = rest.find(';'); semicolon != std::string_view::npos; semicolon = rest.find(';')) {
    rest.remove_prefix(semicolon + 1);
    const std::string_view parameter = text::trimBlanks(rest.substr(0, rest.find(';')));
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        !text::equalsIgnoreCase(text::trimBlanks(parameter.substr(0, equals)), "charset")) {
      continue;
    }
    std::string_view value = text::trimBlanks(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return {};
}

}  // namespace

Request::Request(std::string method, std::string target, std::string path, std::string query, Headers headers,
                 std::string body)
    : method_(std::move(method)),
      target_(std::move(target)),
      path_(std::move(path)),
      query_(std::move(query)),
      headers_(std::move(headers)),
      body_(std::move(body)),
      characterEncoding_(declaredCharset(headers_.get("Content-Type"))) {}

std::string Request::bodyText() const {
  if (text::equalsIgnoreCase(characterEncoding_, "UTF-8")) return text::toValidUtf8(body_);
  return text::latin1ToUtf8(body_);
}

std::optional<std::string_view> Request::attribute(std::string_view name) const {
  const auto found = attributes_.find(name);
  if (found == attributes_.end()) return std::nullopt;
  return found->second;
}

void Request::setAttribute(std::string name, std::string value) {
  attributes_.insert_or_assign(std::move(name), std::move(value));
}

}  // namespace quorvane::platform::http
