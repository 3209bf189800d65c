// Views rendered from templates: the page as it stands, a missing one refused.
#include "platform/http/StaticFiles.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::http {
namespace {

TEST(TemplateViews, RendersTheTemplateOfTheNameAsUtf8Html) {
  const TemplateViews views([](std::string_view path) -> std::optional<std::string_view> {
    if (path == "templates/index.html") return std::string_view("<p>${env} stays</p>\r\n");
    return std::nullopt;
  });
  Response response;
  views.render("index", response);
  EXPECT_EQ(response.body(), "<p>${env} stays</p>\r\n");
  EXPECT_EQ(response.header("Content-Type"), "text/html;charset=UTF-8");
  Response missing;
  EXPECT_THROW(views.render("about", missing), ViewNotFoundError);
}

TEST(TemplateViews, TheBuiltInIndexTemplateIsThere) {
  Response response;
  TemplateViews().render("index", response);
  EXPECT_NE(response.body().find("Aadhaar RD Capture Demo"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::platform::http
