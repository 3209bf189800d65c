// The generic error answer: which form an Accept header picks, and what each form tells.
#include "platform/http/ErrorAnswer.hpp"

#include "WebRequests.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace quorvane::platform::http {
namespace {
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::requestWith;

struct FormCase {
  std::optional<std::string> accept;
  ErrorAnswerForm form;
};

TEST(ErrorAnswerForm, FollowsTheFirstPreferredRangeThatNamesAHandlersType) {
  const FormCase cases[] = {
      {std::nullopt, ErrorAnswerForm::Json},
      {"", ErrorAnswerForm::Json},
      {"*/*", ErrorAnswerForm::Json},
      {"text/html", ErrorAnswerForm::Html},
      {"TEXT/HTML", ErrorAnswerForm::Html},
      {"text/*", ErrorAnswerForm::Html},
      {"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8",
       ErrorAnswerForm::Html},
      // Equally preferred: the written order decides.
      {"*/*, text/html", ErrorAnswerForm::Html},
      {"application/json, text/html", ErrorAnswerForm::Html},
      {"text/plain, */*", ErrorAnswerForm::Json},
      // Quality before specificity, and a quality of 0 asks for nothing.
      {"text/html;q=0.5, */*", ErrorAnswerForm::Json},
      {"text/html;q=0, */*;q=0.1", ErrorAnswerForm::Json},
      {"application/json", ErrorAnswerForm::Json},
      {"application/*", ErrorAnswerForm::Json},
      {"application/xml", ErrorAnswerForm::Empty},
      {"image/png, text/plain", ErrorAnswerForm::Empty},
      {"text/html;q=0", ErrorAnswerForm::Empty},
      {"not a type", ErrorAnswerForm::Empty},
  };
  for (const FormCase& c : cases) {
    const Request request = c.accept ? requestWith({{"Accept", *c.accept}}) : requestWith({});
    EXPECT_EQ(errorAnswerForm(request), c.form) << c.accept.value_or("(none)");
  }
}

Response answered(Request request, int status, bool forwarded = true) {
  request.setInternalForward(forwarded);
  Response response;
  response.setHeader("Access-Control-Allow-Origin", "*");
  response.setBody("half-written body of the failed handler");
  genericErrorAnswer(request, response, status);
  return response;
}

TEST(GenericErrorAnswer, JsonFormHasItsMembersInOrderAndNothingElse) {
  const Response response = answered(requestWith({}, "/no/such/page"), 404);
  EXPECT_EQ(response.status(), 404);
  EXPECT_EQ(response.header("Content-Type"), "application/json");
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "*");
  EXPECT_THAT(response.body(),
              MatchesRegex(
                  R"(\{"timestamp":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\+00:00",)"
                  R"("status":404,"error":"Not Found","path":"/no/such/page"\})"));
}

TEST(GenericErrorAnswer, ErrorPageReachedDirectlyTellsNoFailure) {
  const Response json = answered(requestWith({}, "/error"), 500, false);
  EXPECT_EQ(json.status(), 500);
  EXPECT_THAT(json.body(), HasSubstr(R"(,"status":999,"error":"None"})"));
  EXPECT_THAT(json.body(), Not(HasSubstr("path")));
  const Response html = answered(requestWith({{"Accept", "text/html"}}, "/error"), 500, false);
  EXPECT_THAT(html.body(), HasSubstr("None (status 999)"));
}

TEST(GenericErrorAnswer, StatusWithoutPhraseIsNamedByItsCode) {
  EXPECT_THAT(answered(requestWith({}), 299).body(), HasSubstr(R"("error":"Http Status 299")"));
  EXPECT_THAT(answered(requestWith({{"Accept", "text/html"}}), 599).body(),
              HasSubstr("Http Status 599 (status 599)"));
}

TEST(GenericErrorAnswer, HtmlFormShowsPhraseStatusAndTimeButNotThePath) {
  const Response response =
      answered(requestWith({{"Accept", "text/html"}}, "/<script>alert(1)</script>"), 405);
  EXPECT_EQ(response.header("Content-Type"), "text/html;charset=UTF-8");
  EXPECT_THAT(response.body(), HasSubstr("<h1>"));
  EXPECT_THAT(response.body(), HasSubstr("Method Not Allowed (status 405)"));
  EXPECT_THAT(
      response.body(),
      ContainsRegex("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [^ ]+ [0-9]{4}"));
  EXPECT_THAT(response.body(), Not(HasSubstr("script")));
  EXPECT_THAT(response.body(), Not(HasSubstr("half-written")));
}

TEST(GenericErrorAnswer, EmptyFormKeepsTheStatusOnly) {
  const Response response = answered(requestWith({{"Accept", "image/png"}}), 404);
  EXPECT_EQ(response.status(), 404);
  EXPECT_EQ(response.body(), "");
  EXPECT_FALSE(response.header("Content-Type"));
}

}  // namespace
}  // namespace quorvane::platform::http
