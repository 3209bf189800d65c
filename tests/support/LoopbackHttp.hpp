// A plain HTTP/1.1 exchange with a server on loopback, for tests that look at whole answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::testsupport {

struct HttpAnswer {
  int status = 0;
  // In wire order, names as sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (letter case ignored), if any.
  std::optional<std::string> header(const std::string& name) const;
  // Every value of that name, in order.
  std::vector<std::string> headerValues(const std::string& name) const;
};

struct HttpExchange {
  std::string method = "GET";
  std::string target = "/";
  // Sent as given; "Host: 127.0.0.1:<port>" is added unless `withHost` is false or a Host is given here.
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  bool withHost = true;
};

// Sends one request on a new connection to 127.0.0.1:`port` and reads the whole answer (bounded by 30 s).
HttpAnswer exchange(std::uint16_t port, const HttpExchange& request);

// Sends `bytes` as they are on a new connection and reads one answer; the server may refuse the request
// before it has read all of them.
HttpAnswer exchangeRaw(std::uint16_t port, std::string_view bytes);

}  // namespace quorvane::testsupport
