#include "platform/http/AcceptHeader.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::http {
namespace {

TEST(AcceptHeader, QualityOutsideZeroToOneOrNoNumberDoesNotParse) {
  for (const char* value : {"text/html;q=nan", "text/html;q=inf", "text/html;q=-0.1", "text/html;q=1.5",
                            "text/html;q=x", "texthtml", "*/html"}) {
    EXPECT_FALSE(parseAccept(value)) << value;
  }
  const auto parsed = parseAccept("text/html;q=0.5, */*;q=0");
  ASSERT_TRUE(parsed);
  EXPECT_DOUBLE_EQ(parsed->at(0).quality, 0.5);
  EXPECT_FALSE(parsed->at(1).admits("application", "json"));
}

}  // namespace
}  // namespace quorvane::platform::http
