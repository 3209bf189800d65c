// What the running program answers by itself: the generic error answer in its forms, the welcome page
// and its refusal, the page routes and static files, and the health and version routes.
#include "WebBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdSimulator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace quorvane::testsupport {
namespace {
using ::testing::HasSubstr;

class WebAnswers : public SharedWebBridge {
 protected:
  static HttpAnswer get(std::string target, std::optional<std::string> accept = std::nullopt,
                        std::string method = "GET") {
    HttpExchange request{.method = std::move(method), .target = std::move(target)};
    if (accept) request.headers.emplace_back("Accept", *accept);
    return bridge_->send(request);
  }
};

struct FormCase {
  std::optional<std::string> accept;
  std::optional<std::string> contentType;
};

TEST_F(WebAnswers, NoRouteGetsTheErrorAnswerInTheFormTheClientAccepts) {
  const FormCase cases[] = {
      {std::nullopt, "application/json"},
      {"*/*", "application/json"},
      {"application/json", "application/json"},
      {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", "text/html;charset=UTF-8"},
      {"image/png", std::nullopt},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.accept.value_or("no Accept"));
    const HttpAnswer answer = get("/no/such/page", c.accept);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.header("Content-Type"), c.contentType);
    if (c.contentType == "application/json") {
      EXPECT_EQ(withoutTimestamp(answer.body),
                R"({"timestamp":"T","status":404,"error":"Not Found","path":"/no/such/page"})");
    } else if (c.contentType) {
      EXPECT_THAT(answer.body, HasSubstr("<h1>"));
      EXPECT_THAT(answer.body, HasSubstr("Not Found (status 404)"));
    } else {
      EXPECT_EQ(answer.body, "");
    }
  }
}

TEST_F(WebAnswers, ErrorPageReachedDirectlyAnswers500WithoutAFailureBehindIt) {
  const HttpAnswer answer = get("/error", "*/*");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(withoutTimestamp(answer.body), R"({"timestamp":"T","status":999,"error":"None"})");
  EXPECT_THAT(get("/error", "text/html").body, HasSubstr("None (status 999)"));
}

TEST_F(WebAnswers, WrongMethodGets405WithTheMethodsOfThePath) {
  const HttpAnswer capture = get("/bridge/capture");
  EXPECT_EQ(capture.status, 405);
  EXPECT_EQ(capture.header("Allow"), "POST");
  EXPECT_EQ(withoutTimestamp(capture.body),
            R"({"timestamp":"T","status":405,"error":"Method Not Allowed","path":"/bridge/capture"})");
  // A GET route answers HEAD too, and lists the two as a static file does.
  EXPECT_EQ(get("/bridge/health", std::nullopt, "DELETE").header("Allow"), "GET, HEAD");
  EXPECT_EQ(get("/bridge/health", std::nullopt, "POST").header("Allow"), "GET, HEAD");
  const HttpAnswer file = get("/index.html", std::nullopt, "POST");
  EXPECT_EQ(file.status, 405);
  EXPECT_EQ(file.header("Allow"), "GET, HEAD");
}

TEST_F(WebAnswers, WelcomePageForClientsThatTakeHtmlAnd406ForOthers) {
  const std::string page = demonstrationPage();
  for (const std::optional<std::string>& accept :
       {std::optional<std::string>(), std::optional<std::string>("text/html"),
        std::optional<std::string>("*/*"), std::optional<std::string>("no/such;q=x")}) {
    const HttpAnswer answer = get("/", accept);
    EXPECT_EQ(answer.status, 200) << accept.value_or("no Accept");
    EXPECT_EQ(answer.body, page);
  }
  const HttpAnswer refused = get("/", "application/json");
  EXPECT_EQ(refused.status, 406);
  EXPECT_EQ(refused.body, "");
}

TEST_F(WebAnswers, AcceptOnTwoLinesIsReadAsOneList) {
  const auto twoLines = [](std::string target) {
    HttpExchange request{.method = "GET", .target = std::move(target)};
    request.headers = {{"Accept", "application/json"}, {"Accept", "text/html"}};
    return bridge_->send(request);
  };
  const HttpAnswer page = twoLines("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, demonstrationPage());
  const HttpAnswer missing = twoLines("/no/such/page");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.header("Content-Type"), "text/html;charset=UTF-8");
}

TEST_F(WebAnswers, PageRoutesServeTheSamePageAndThereIsNoAboutPage) {
  const HttpAnswer index = get("/index");
  const HttpAnswer file = get("/index.html");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.header("Content-Type"), "text/html;charset=UTF-8");
  EXPECT_EQ(file.header("Content-Type"), "text/html");
  EXPECT_EQ(index.body, demonstrationPage());
  EXPECT_EQ(file.body, index.body);
  EXPECT_EQ(get("/about").status, 404);
  EXPECT_EQ(get("/application.properties").status, 404);
  EXPECT_EQ(get("/templates/index.html").status, 404);
}

struct TextCase {
  std::string target;
  std::optional<std::string> accept;
  int status;
  std::string body;
  std::optional<std::string> contentType;
};

TEST_F(WebAnswers, HealthAndVersionAnswerTextWithoutScanning) {
  const std::size_t rdRequestsBefore = simulator_->requests().size();
  const TextCase cases[] = {
      {"/bridge/health", std::nullopt, 200, "OK", "text/plain;charset=UTF-8"},
      {"/bridge/health", "*/*", 200, "OK", "text/plain;charset=UTF-8"},
      {"/bridge/version", std::nullopt, 200, "1.0.0", "text/plain;charset=UTF-8"},
      {"/bridge/version", "text/html", 200, "1.0.0", "text/html;charset=UTF-8"},
      {"/bridge/version", "image/*", 406, "", std::nullopt},
  };
  for (const TextCase& c : cases) {
    const HttpAnswer answer = get(c.target, c.accept);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
    EXPECT_EQ(answer.header("Content-Type"), c.contentType) << c.target;
  }
  const HttpAnswer head = get("/bridge/health", std::nullopt, "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length"), "2");
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(simulator_->requests().size(), rdRequestsBefore);
}

TEST(WelcomePageLine, IsLoggedBeforeTheServerStarts) {
  const WebBridge bridge = startWebBridge(freeLoopbackPort());
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  const std::string out = bridge.process->output();
  const std::size_t welcome = out.find("Adding welcome page: built-in resource [static/index.html]");
  ASSERT_NE(welcome, std::string::npos) << out;
  EXPECT_LT(out.find("Root web application context: initialization completed"), welcome);
  EXPECT_LT(welcome, out.find("HTTP server started on port"));
}

}  // namespace
}  // namespace quorvane::testsupport
