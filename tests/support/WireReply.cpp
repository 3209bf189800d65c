// Replies are written by hand rather than by Beast's serializer, so tests can send any header set.
#include "support/WireReply.hpp"

#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <cctype>

namespace quorvane::testsupport {

static bool sameText(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

static bool hasHeader(const Reply& reply, std::string_view name) {
  return std::ranges::any_of(reply.headers,
                             [&](const HeaderField& field) { return sameText(field.name, name); });
}

static std::string reasonOf(const Reply& reply) {
  if (!reply.reason.empty()) return reply.reason;
  return std::string(boost::beast::http::obsolete_reason(boost::beast::http::int_to_status(reply.status)));
}

std::string wireBytes(const Reply& reply, bool closing) {
  if (reply.raw) return *reply.raw;
  std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply) + "\r\n";
  for (const HeaderField& field : reply.headers) bytes += field.name + ": " + field.value + "\r\n";
  if (!hasHeader(reply, "Content-Length") && !hasHeader(reply, "Transfer-Encoding")) {
    bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  if (closing && !hasHeader(reply, "Connection")) bytes += "Connection: close\r\n";
  return bytes + "\r\n" + reply.body;
}

bool announcesClose(const Reply& reply) {
  return std::ranges::any_of(reply.headers, [](const HeaderField& field) {
    return sameText(field.name, "Connection") && sameText(field.value, "close");
  });
}

std::size_t midReplyCut(const Reply& reply, const std::string& bytes) {
  if (reply.raw || reply.body.empty()) return bytes.size() / 2;
  return bytes.size() - reply.body.size() + reply.body.size() / 2;
}

}  // namespace quorvane::testsupport
