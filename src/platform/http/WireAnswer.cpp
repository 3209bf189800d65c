// The head is written straight from the handler's fields: no field map is built for an answer that goes
// out once.
#include "platform/http/WireAnswer.hpp"

#include "platform/text/Ascii.hpp"
#include "platform/text/HttpDate.hpp"

#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>

namespace quorvane::platform::http {
namespace {

// Made once a second on each thread: gmtime_r takes the C library's time-zone lock, which every I/O thread
// would otherwise queue on.
const std::string& dateNow() {
  thread_local std::time_t madeFor = -1;
  thread_local std::string made;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  if (seconds == madeFor) return made;
  made = text::httpDate(now);
  madeFor = seconds;
  return made;
}

// The server frames and dates every answer and decides alone whether its connection stays open.
bool isServerOwned(std::string_view name) {
  return text::equalsIgnoreCase(name, "Content-Length") ||
         text::equalsIgnoreCase(name, "Transfer-Encoding") || text::equalsIgnoreCase(name, "Connection") ||
         text::equalsIgnoreCase(name, "Date");
}

// 1xx, 204 and 304 answers have no body and announce no length (RFC 9110 section 8.6).
bool hasNoContent(int status) { return status < 200 || status == 204 || status == 304; }

void appendField(std::string& head, std::string_view name, std::string_view value) {
  head.append(name).append(": ").append(value).append("\r\n");
}

// A field value has no whitespace at either end (RFC 9110 section 5.5); a handler's value may, a joined list
// with an empty last element for one.
std::string_view trimmed(std::string_view value) {
  const auto first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

void appendHandlerField(std::string& head, const Headers::Field& field) {
  appendField(head, field.first, trimmed(field.second));
}

bool isSent(const Headers::Field& field) { return !field.first.empty() && !isServerOwned(field.first); }

// Fields of one name go out together, where the first of them stood; a later one was written with it.
void appendHandlerFields(std::string& head, const Headers& fields) {
  for (auto first = fields.begin(); first != fields.end(); ++first) {
    const auto named = [&](const Headers::Field& field) {
      return text::equalsIgnoreCase(field.first, first->first);
    };
    if (std::any_of(fields.begin(), first, named)) continue;
    for (auto field = first; field != fields.end(); ++field) {
      if (named(*field) && isSent(*field)) appendHandlerField(head, *field);
    }
  }
}

std::string headOf(int status, const Headers& fields, std::size_t contentLength, bool keepAlive,
                   bool http10Client) {
  std::string head;
  head.reserve(256 + 64 * fields.size());
  head.append("HTTP/1.1 ").append(std::to_string(status)).append(" ");
  head.append(boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status)));
  head.append("\r\n");
  appendHandlerFields(head, fields);
  if (!hasNoContent(status)) appendField(head, "Content-Length", std::to_string(contentLength));
  appendField(head, "Date", dateNow());
  if (!keepAlive) appendField(head, "Connection", "close");
  if (keepAlive && http10Client) appendField(head, "Connection", "keep-alive");
  head.append("\r\n");
  return head;
}

}  // namespace

WireAnswer toWireAnswer(Response&& response, bool keepAlive, bool http10Client) {
  WireAnswer answer;
  answer.body = response.takeBody();
  answer.head = headOf(response.status(), response.headers(), answer.body.size(), keepAlive, http10Client);
  if (hasNoContent(response.status()) || !response.sendsBody()) answer.body.clear();
  return answer;
}

WireAnswer plainWireAnswer(int status, bool keepAlive, bool http10Client) {
  return {headOf(status, {}, 0, keepAlive, http10Client), {}};
}

}  // namespace quorvane::platform::http
