// The client runs each operation on its own context until it completes or the deadline passes.
#include "TestClient.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/system/system_error.hpp>

#include <array>

namespace quorvane::platform::http::testing {
namespace beast = boost::beast;

namespace {

void throwIf(beast::error_code ec, const char* what) {
  if (ec) throw boost::system::system_error(ec, what);
}

}  // namespace

TestClient::TestClient(const boost::asio::ip::tcp::endpoint& server) : stream_(io_) {
  beast::error_code result;
  stream_.expires_after(kClientDeadline);
  stream_.async_connect(server, [&](beast::error_code ec) { result = ec; });
  io_.run();
  throwIf(result, "connect");
}

void TestClient::send(std::string_view bytes) {
  beast::error_code result;
  io_.restart();
  stream_.expires_after(kClientDeadline);
  boost::asio::async_write(stream_, boost::asio::buffer(bytes),
                           [&](beast::error_code ec, std::size_t) { result = ec; });
  io_.run();
  throwIf(result, "write");
}

Answer TestClient::read(bool toHead) {
  beast::http::response_parser<beast::http::string_body> parser;
  parser.skip(toHead);
  parser.body_limit(64 * 1024 * 1024);
  beast::error_code result;
  io_.restart();
  stream_.expires_after(kClientDeadline);
  beast::http::async_read(stream_, buffer_, parser, [&](beast::error_code ec, std::size_t) { result = ec; });
  io_.run();
  throwIf(result, "read");
  return parser.release();
}

bool TestClient::closedByServer() {
  if (buffer_.size() > 0) return false;
  std::array<char, 1> byte{};
  beast::error_code result;
  io_.restart();
  stream_.expires_after(kClientDeadline);
  stream_.async_read_some(boost::asio::buffer(byte), [&](beast::error_code ec, std::size_t) { result = ec; });
  io_.run();
  return result == boost::asio::error::eof || result == boost::asio::error::connection_reset;
}

boost::asio::ip::tcp::endpoint TestClient::localEndpoint() const { return stream_.socket().local_endpoint(); }

std::string requestText(std::string_view method, std::string_view target, std::string_view fields,
                        std::string_view body) {
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n";
  text += fields;
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + std::string(body);
}

Answer exchange(const boost::asio::ip::tcp::endpoint& server, const std::string& request, bool toHead) {
  TestClient client(server);
  client.send(request);
  return client.read(toHead);
}

}  // namespace quorvane::platform::http::testing
