#include "platform/http/Headers.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::http {
namespace {

TEST(Headers, SetReplacesEveryFieldOfTheNameAtTheFirstOnesPlace) {
  Headers headers;
  headers.add("Vary", "Origin");
  headers.add("X-A", "1");
  headers.add("vary", "Accept");
  headers.set("VARY", "All");
  std::vector<Headers::Field> fields(headers.begin(), headers.end());
  EXPECT_EQ(fields, (std::vector<Headers::Field>{{"VARY", "All"}, {"X-A", "1"}}));
}

}  // namespace
}  // namespace quorvane::platform::http
