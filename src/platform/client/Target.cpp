// Schemes compare without regard to case (RFC 3986 section 3.1), so "HTTPS://" still means TLS. The head is
// written by hand rather than through a serializer, so the order of its fields is exactly the one promised.
#include "platform/client/Target.hpp"

#include "platform/client/HttpClient.hpp"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <string>

namespace quorvane::platform::client {

static bool isTlsScheme(const uri::Uri& uri) {
  if (boost::beast::iequals(*uri.scheme, "https")) return true;
  if (boost::beast::iequals(*uri.scheme, "http")) return false;
  throw ClientError("Unsupported scheme \"" + *uri.scheme + "\" in " + uri.text);
}

static std::string withoutBrackets(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

static std::string withoutUserInfo(const std::string& authority) {
  const std::size_t at = authority.rfind('@');
  return at == std::string::npos ? authority : authority.substr(at + 1);
}

static std::string requestTargetOf(const uri::Uri& uri) {
  std::string target = uri.path.empty() ? "/" : uri.path;
  if (uri.query) target += "?" + *uri.query;
  return target;
}

Target makeTarget(uri::Uri uri) {
  if (!uri.scheme) throw ClientError("Not an absolute URI: " + uri.text);
  if (!uri.serverAuthority || !uri.host || uri.host->empty())
    throw ClientError("No valid host in " + uri.text);
  if (uri.port == 0 || uri.port > 65535) throw ClientError("No valid port in " + uri.text);
  Target target;
  target.tls = isTlsScheme(uri);
  target.host = withoutBrackets(*uri.host);
  target.port = static_cast<std::uint16_t>(uri.port > 0 ? uri.port : (target.tls ? 443 : 80));
  target.hostHeader = withoutUserInfo(*uri.authority);
  target.requestTarget = requestTargetOf(uri);
  target.uri = std::move(uri);
  return target;
}

// tchar of RFC 9110 section 5.6.2.
static bool isTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

static bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A control character, CR and LF above all, would end the field early and start a field of the peer's choice.
static bool isFieldValue(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
  });
}

static void checkFraming(const ClientRequest& request) {
  if (request.headers.get("Transfer-Encoding")) {
    throw ClientError("A request body is never sent with \"Transfer-Encoding\"");
  }
  const std::optional<std::string_view> length = request.headers.get("Content-Length");
  if (length && *length != std::to_string(request.body.size())) {
    throw ClientError("\"Content-Length: " + std::string(*length) + "\" does not match a body of " +
                      std::to_string(request.body.size()) + " bytes");
  }
}

static void checkRequest(const ClientRequest& request) {
  if (!isToken(request.method)) throw ClientError("Invalid request method \"" + request.method + "\"");
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name) || !isFieldValue(value)) throw ClientError("Invalid request header \"" + name + "\"");
  }
  checkFraming(request);
}

static void addField(std::string& head, std::string_view name, std::string_view value) {
  head.append(name).append(": ").append(value).append("\r\n");
}

static void addMissing(std::string& head, const http::Headers& given, std::string_view name,
                       std::string_view value) {
  if (!given.get(name)) addField(head, name, value);
}

std::string requestHead(const ClientRequest& request, const Target& target, std::string_view cookies) {
  checkRequest(request);
  std::string head = request.method + " " + target.requestTarget + " HTTP/1.1\r\n";
  for (const auto& [name, value] : request.headers) addField(head, name, value);
  addMissing(head, request.headers, "Accept-Encoding", kAcceptEncoding);
  addMissing(head, request.headers, "Host", target.hostHeader);
  addMissing(head, request.headers, "Content-Length", std::to_string(request.body.size()));
  addMissing(head, request.headers, "Connection", "keep-alive");
  addMissing(head, request.headers, "User-Agent", kUserAgent);
  if (!cookies.empty()) addMissing(head, request.headers, "Cookie", cookies);
  head += "\r\n";
  return head;
}

}  // namespace quorvane::platform::client
