// The request line is checked here, because the HTTP parser takes only the upper-case version; the header
// lines go through the parser, which splits them at the colon and trims the values.
#include "platform/websocket/OpeningRequest.hpp"

#include "platform/text/Ascii.hpp"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <algorithm>
#include <cctype>

namespace quorvane::platform::websocket {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kLineEnd = "\r\n";

bool isOpeningRequestLine(std::string_view line) {
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return false;
  const std::string_view target = line.substr(first + 1, last - first - 1);
  if (target.empty() || target.find(' ') != std::string_view::npos) return false;
  return text::equalsIgnoreCase(line.substr(0, first), "GET") &&
         text::equalsIgnoreCase(line.substr(last + 1), "HTTP/1.1");
}

// Every value of `name`, in order, joined by "; "; absent when the request has none.
std::optional<std::string> joinedValue(const http::request<http::empty_body>& request,
                                       std::string_view name) {
  std::optional<std::string> joined;
  for (const auto& field : request) {
    if (!text::equalsIgnoreCase(field.name_string(), name)) continue;
    joined = joined ? *joined + "; " + std::string(field.value()) : std::string(field.value());
  }
  return joined;
}

bool isVersion13(const std::optional<std::string>& version) {
  return version && text::trimBlanks(*version) == "13";
}

}  // namespace

std::optional<OpeningRequest> readOpeningRequest(std::string_view head) {
  const std::size_t lineEnd = head.find(kLineEnd);
  if (lineEnd == std::string_view::npos || !isOpeningRequestLine(head.substr(0, lineEnd)))
    return std::nullopt;
  // The checked request line is replaced by a canonical one, so only the header lines reach the parser.
  const std::string canonical = "GET / HTTP/1.1" + std::string(head.substr(lineEnd));
  http::request_parser<http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(canonical.size()));
  parser.eager(false);
  boost::beast::error_code ec;
  const std::size_t used = parser.put(boost::asio::buffer(canonical), ec);
  if (ec || !parser.is_header_done() || used != canonical.size()) return std::nullopt;
  const http::request<http::empty_body>& request = parser.get();
  const std::optional<std::string> key = joinedValue(request, "Sec-WebSocket-Key");
  if (!isVersion13(joinedValue(request, "Sec-WebSocket-Version")) || !key || text::trimBlanks(*key).empty()) {
    return std::nullopt;
  }
  return OpeningRequest{std::string(text::trimBlanks(*key)), joinedValue(request, "Connection").value_or(""),
                        joinedValue(request, "Origin")};
}

}  // namespace quorvane::platform::websocket
