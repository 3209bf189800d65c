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

TEST(Headers, RemoveTakesEveryFieldOfTheNameAndKeepsTheOthersInOrder) {
  Headers headers{{"Content-Length", "5"}, {"X-A", "1"}, {"content-length", "6"}, {"X-B", "2"}};
  headers.remove("CONTENT-LENGTH");
  EXPECT_EQ(headers, (Headers{{"X-A", "1"}, {"X-B", "2"}}));
  EXPECT_EQ(headers.getAll("Content-Length"), std::vector<std::string_view>{});
}

TEST(Headers, JoinedListIsEveryLineOfTheNameInOrder) {
  Headers headers;
  headers.add("Accept", "application/json");
  headers.add("X-A", "1");
  headers.add("accept", "text/html;q=0.9, */*");
  EXPECT_EQ(headers.getJoined("ACCEPT"), "application/json, text/html;q=0.9, */*");
  EXPECT_EQ(headers.getJoined("X-A"), "1");
  EXPECT_EQ(headers.getJoined("X-B"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::platform::http
