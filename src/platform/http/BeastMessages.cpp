// Message conversion and the reading of the request-target; the server owns the framing fields, so a
// handler cannot announce a wrong length.
#include "platform/http/BeastMessages.hpp"

#include "platform/text/Ascii.hpp"
#include "platform/text/HttpDate.hpp"
#include "platform/text/Utf8.hpp"

#include <boost/beast/http/field.hpp>

#include <chrono>
#include <ctime>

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

// Made once a second on each thread: gmtime_r takes the C library's time-zone lock, which every I/O thread
// would otherwise queue on.
std::string dateNow() {
  thread_local std::time_t madeFor = -1;
  thread_local std::string made;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  if (seconds == madeFor) return made;
  made = text::httpDate(now);
  madeFor = seconds;
  return made;
}

// The server frames every answer and decides alone whether its connection stays open.
bool isServerOwned(std::string_view name) {
  return text::equalsIgnoreCase(name, "Content-Length") ||
         text::equalsIgnoreCase(name, "Transfer-Encoding") || text::equalsIgnoreCase(name, "Connection");
}

// 1xx, 204 and 304 answers have no body and announce no length (RFC 9110 section 8.6).
bool hasNoContent(int status) { return status < 200 || status == 204 || status == 304; }

void frame(WireResponse& message, bool sendsBody, bool keepAlive, bool http10Client) {
  if (hasNoContent(message.result_int())) {
    message.body().clear();
  } else {
    message.content_length(message.body().size());
    if (!sendsBody) message.body().clear();
  }
  message.set(beasthttp::field::date, dateNow());
  message.keep_alive(keepAlive);
  if (keepAlive && http10Client) message.set(beasthttp::field::connection, "keep-alive");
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

WireResponse toWireResponse(Response&& response, bool keepAlive, bool http10Client) {
  WireResponse message;
  message.version(11);
  message.result(static_cast<unsigned>(response.status()));
  for (const auto& [name, value] : response.headers()) {
    if (name.empty() || isServerOwned(name)) continue;
    message.insert(name, value);
  }
  message.body() = response.takeBody();
  frame(message, response.sendsBody(), keepAlive, http10Client);
  return message;
}

WireResponse plainWireResponse(int status, bool keepAlive, bool http10Client) {
  WireResponse message;
  message.version(11);
  message.result(static_cast<unsigned>(status));
  frame(message, true, keepAlive, http10Client);
  return message;
}

std::size_t headerBytes(const WireResponse& message) {
  // "HTTP/1.1 " + three digits + " " + reason + CRLF, each field as name ": " value CRLF, then CRLF.
  std::size_t bytes = 9 + 3 + 1 + message.reason().size() + 2;
  for (const auto& field : message) bytes += field.name_string().size() + 2 + field.value().size() + 2;
  return bytes + 2;
}

std::string wireHead(const WireResponse& message) {
  std::string head;
  head.reserve(headerBytes(message));
  head += "HTTP/1.1 ";
  head += std::to_string(message.result_int());
  head += ' ';
  head += message.reason();
  head += "\r\n";
  for (const auto& field : message) {
    head += field.name_string();
    head += ": ";
    head += field.value();
    head += "\r\n";
  }
  head += "\r\n";
  return head;
}

}  // namespace quorvane::platform::http
