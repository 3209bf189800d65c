// Message conversion; the server owns the framing fields, so a handler cannot announce a wrong length.
#include "platform/http/BeastMessages.hpp"

#include "platform/http/RequestTarget.hpp"

#include <boost/beast/http/field.hpp>

#include <chrono>
#include <ctime>

namespace quorvane::platform::http {
namespace beasthttp = boost::beast::http;
namespace {

// IMF-fixdate (RFC 9110 section 5.6.7), as the Date field carries it. Made once a second on each thread:
// gmtime_r takes the C library's time-zone lock, which every I/O thread would otherwise queue on.
std::string httpDate(std::chrono::system_clock::time_point time) {
  thread_local std::time_t madeFor = -1;
  thread_local std::string made;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  if (seconds == madeFor) return made;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  made.assign(text, length);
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
  message.set(beasthttp::field::date, httpDate(std::chrono::system_clock::now()));
  message.keep_alive(keepAlive);
  if (keepAlive && http10Client) message.set(beasthttp::field::connection, "keep-alive");
}

}  // namespace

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
