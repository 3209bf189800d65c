// Content types of text answers for the Accept headers clients send.
#include "WebRequests.hpp"
#include "platform/http/AcceptHeader.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quorvane::platform::http {
namespace {
using testing::requestWith;

struct TypeCase {
  std::optional<std::string> accept;
  std::optional<std::string> contentType;
};

TEST(TextContentType, NamesThePreferredTypeWithUtf8OrRefuses) {
  const TypeCase cases[] = {
      {std::nullopt, "text/plain;charset=UTF-8"},
      {" ", "text/plain;charset=UTF-8"},
      {"*/*", "text/plain;charset=UTF-8"},
      {"text/*", "text/plain;charset=UTF-8"},
      {"text/html", "text/html;charset=UTF-8"},
      {"Text/Plain", "text/plain;charset=UTF-8"},
      {"application/json", "application/json"},
      {"application/*", "application/json"},
      {"application/*+json", "application/json"},
      {"application/problem+json", "application/problem+json"},
      {"image/*, text/html;q=0.8", "text/html;charset=UTF-8"},
      {"text/plain;q=0.5, application/json", "application/json"},
      {"image/*", std::nullopt},
      {"text/plain;q=0", std::nullopt},
      {"text/plain;q=2", std::nullopt},
  };
  for (const TypeCase& c : cases) {
    const Request request = c.accept ? requestWith({{"Accept", *c.accept}}) : requestWith({});
    EXPECT_EQ(textContentType(request), c.contentType) << c.accept.value_or("(none)");
  }
}

}  // namespace
}  // namespace quorvane::platform::http
