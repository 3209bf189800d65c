#include "platform/http/WireAnswer.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace quorvane::platform::http {
namespace {

// The head with its Date value blanked out, which changes every second.
std::string headWithoutDate(const WireAnswer& answer) {
  return std::regex_replace(answer.head, std::regex("Date: [^\r]*\r\n"), "Date: -\r\n");
}

Response responseOf(int status, Headers headers, std::string body) {
  Response response;
  response.setStatus(status);
  for (const auto& [name, value] : headers) response.addHeader(name, value);
  response.setBody(std::move(body));
  return response;
}

struct Case {
  const char* name;
  Response response;
  bool keepAlive;
  bool http10Client;
  std::string head;
  std::string body;
};

TEST(WireAnswer, FramesEveryAnswerItself) {
  Response head = responseOf(200, {{"Content-Type", "text/plain"}}, "four");
  head.setSendsBody(false);
  Case cases[] = {
      {"handler fields kept, framing owned by the server",
       responseOf(200,
                  {{"X-A", "1"},
                   {"Content-Length", "1"},
                   {"Connection", "close"},
                   {"Date", "x"},
                   {"Transfer-Encoding", "chunked"}},
                  "four"),
       true, false, "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 4\r\nDate: -\r\n\r\n", "four"},
      {"the last answer of a connection", responseOf(404, {}, ""), false, false,
       "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nDate: -\r\nConnection: close\r\n\r\n", ""},
      {"an HTTP/1.0 client kept", responseOf(200, {}, "ok"), true, true,
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nDate: -\r\nConnection: keep-alive\r\n\r\n", "ok"},
      {"no content, no length", responseOf(204, {}, "x"), true, false,
       "HTTP/1.1 204 No Content\r\nDate: -\r\n\r\n", ""},
      {"HEAD announces the length only", std::move(head), true, false,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nDate: -\r\n\r\n", ""},
      {"fields of one name go out together",
       responseOf(200, {{"Vary", "a"}, {"X-B", "1"}, {"vary", "b"}, {"X-C", "2"}, {"X-B", "3"}}, ""), true,
       false,
       "HTTP/1.1 200 OK\r\nVary: a\r\nvary: b\r\nX-B: 1\r\nX-B: 3\r\nX-C: 2\r\nContent-Length: 0\r\nDate: "
       "-\r\n\r\n",
       ""},
      {"values go out without the spaces and tabs around them",
       responseOf(200, {{"X-A", " v \t"}, {"Access-Control-Allow-Headers", "x-a, "}}, ""), true, false,
       "HTTP/1.1 200 OK\r\nX-A: v\r\nAccess-Control-Allow-Headers: x-a,\r\nContent-Length: 0\r\nDate: "
       "-\r\n\r\n",
       ""},
  };
  for (Case& row : cases) {
    const WireAnswer answer = toWireAnswer(std::move(row.response), row.keepAlive, row.http10Client);
    EXPECT_EQ(headWithoutDate(answer), row.head) << row.name;
    EXPECT_EQ(answer.body, row.body) << row.name;
  }
}

TEST(WireAnswer, DateIsAnHttpDate) {
  const WireAnswer answer = plainWireAnswer(500, false, false);
  EXPECT_TRUE(
      std::regex_search(answer.head, std::regex("\r\nDate: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} "
                                                "\\d{2}:\\d{2}:\\d{2} GMT\r\n")))
      << answer.head;
  EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 500 Internal Server Error\r\n"));
}

}  // namespace
}  // namespace quorvane::platform::http
