// Request conversion and the reading of the request-target.
#include "platform/http/BeastMessages.hpp"

#include "platform/text/Ascii.hpp"
#include "platform/text/Utf8.hpp"

#include <boost/beast/http/field.hpp>

namespace quorvane::platform::http {
namespace beasthttp = boost::beast::http;
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(std::string_view encoded) {
  std::string bytes;
  bytes.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      bytes += encoded[i];
      continue;
    }
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int high = hexValue(encoded[i + 1]);
    const int low = hexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return text::toValidUtf8(bytes);
}

struct TargetParts {
  std::optional<std::string_view> authority;
  std::string_view origin;
};

// The authority and the path-and-query part of an absolute-form target, or an origin-form one as it is.
std::optional<TargetParts> splitTarget(std::string_view target) {
  if (target.starts_with('/')) return TargetParts{std::nullopt, target};
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!text::startsWithIgnoreCase(target, scheme)) continue;
    const std::string_view rest = target.substr(scheme.size());
    const auto pathStart = rest.find_first_of("/?");
    if (pathStart == std::string_view::npos) return TargetParts{rest, "/"};
    return TargetParts{rest.substr(0, pathStart), rest.substr(pathStart)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
  const std::optional<TargetParts> parts = splitTarget(target);
  if (!parts) return std::nullopt;
  const std::string_view origin = parts->origin;
  const auto question = origin.find('?');
  std::string_view rawPath = origin.substr(0, question);
  if (rawPath.empty()) rawPath = "/";
  std::optional<std::string> path = percentDecode(rawPath);
  if (!path) return std::nullopt;
  std::string query =
      question == std::string_view::npos ? std::string() : std::string(origin.substr(question + 1));
  std::optional<std::string> authority;
  if (parts->authority) authority.emplace(*parts->authority);
  return RequestTarget{std::move(*path), std::move(query), std::move(authority)};
}

std::optional<Request> toRequest(WireRequest&& message) {
  if (message.version() >= 11 && message.count(beasthttp::field::host) != 1) return std::nullopt;
  std::optional<RequestTarget> target = parseRequestTarget(message.target());
  if (!target) return std::nullopt;
  Headers headers;
  for (const auto& field : message) headers.add(std::string(field.name_string()), std::string(field.value()));
  // RFC 9112 section 3.2.2: the host of an absolute-form target is the request's host, whatever Host says.
  if (target->authority) headers.set("Host", std::move(*target->authority));
  return Request(std::string(message.method_string()), std::string(message.target()), std::move(target->path),
                 std::move(target->query), std::move(headers), std::move(message.body()));
}

}  // namespace quorvane::platform::http
