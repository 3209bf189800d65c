#include "support/LoopbackHttp.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <strings.h>

namespace quorvane::testsupport {
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

std::optional<std::string> HttpAnswer::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

std::vector<std::string> HttpAnswer::headerValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) values.push_back(value);
  }
  return values;
}

static void connect(beast::tcp_stream& stream, std::uint16_t port) {
  stream.expires_after(std::chrono::seconds(30));
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
}

static HttpAnswer readAnswer(beast::tcp_stream& stream, bool bodiless) {
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  parser.skip(bodiless);
  http::read(stream, buffer, parser);
  const auto& reply = parser.get();

  HttpAnswer answer;
  answer.status = static_cast<int>(reply.result_int());
  for (const auto& field : reply)
    answer.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  answer.body = reply.body();
  return answer;
}

HttpAnswer exchange(std::uint16_t port, const HttpExchange& request) {
  boost::asio::io_context context;
  beast::tcp_stream stream(context);
  connect(stream, port);

  http::request<http::string_body> message;
  message.method_string(request.method);
  message.target(request.target);
  message.version(11);
  bool hasHost = false;
  for (const auto& [name, value] : request.headers) {
    message.insert(name, value);
    if (strcasecmp(name.c_str(), "Host") == 0) hasHost = true;
  }
  if (request.withHost && !hasHost) message.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  message.set(http::field::connection, "close");
  message.body() = request.body;
  if (!request.body.empty() || request.method == "POST") message.prepare_payload();
  http::write(stream, message);
  return readAnswer(stream, request.method == "HEAD");
}

HttpAnswer exchangeRaw(std::uint16_t port, std::string_view bytes) {
  boost::asio::io_context context;
  beast::tcp_stream stream(context);
  connect(stream, port);
  // A server that refuses the request may answer and stop reading before all of it is sent.
  boost::system::error_code ignored;
  boost::asio::write(stream, boost::asio::buffer(bytes), ignored);
  return readAnswer(stream, false);
}

}  // namespace quorvane::testsupport
