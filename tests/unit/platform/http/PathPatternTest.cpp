// Route path patterns: exact paths, one-segment parameters, and the rest of the path.
#include "platform/http/Router.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::http {
namespace {

struct PatternCase {
  std::string_view pattern;
  std::string_view path;
  bool matches;
};

TEST(PathPattern, ParametersTakeOneNonEmptySegmentAndTheRestTakesWhateverFollowsItsSlash) {
  const PatternCase cases[] = {
      {"/bridge/health", "/bridge/health", true},
      {"/bridge/health", "/bridge/health/", false},
      {"/bridge/health", "/bridge/Health", false},
      {"/m/{name}", "/m/http.server.requests", true},
      {"/m/{name}", "/m/", false},
      {"/m/{name}", "/m", false},
      {"/m/{name}", "/m/a/b", false},
      {"/m/{name}/x", "/m/a/x", true},
      {"/m/{name}/x", "/m/a/y", false},
      {"/h/{*path}", "/h/", true},
      {"/h/{*path}", "/h/ping", true},
      {"/h/{*path}", "/h/a/b/c", true},
      {"/h/{*path}", "/h", false},
      {"/h/{*path}", "/hx/ping", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(pathMatches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
  }
}

TEST(PathPattern, ATableReportsThePatternThatTookThePathAndItsMethods) {
  RouteTable table(kServiceRouteOrder);
  const Handler none = [](Request&, Response&) {};
  table.add("GET", "/h", none);
  table.add("GET", "/h/{*path}", none);
  table.add("DELETE", "/h/{*path}", none);
  EXPECT_EQ(table.match("GET", "/h").pattern, "/h");
  EXPECT_EQ(table.match("GET", "/h/x/y").pattern, "/h/{*path}");
  EXPECT_EQ(table.match("DELETE", "/h/x/y").pattern, "/h/{*path}");
  EXPECT_FALSE(table.match("GET", "/elsewhere").knowsPath());
  EXPECT_EQ(table.methods("/h/x"), (std::vector<std::string>{"GET", "DELETE"}));
  const RouteMatch head = table.match("HEAD", "/h/x");
  ASSERT_NE(head.route, nullptr);
  EXPECT_EQ(head.route->method, "GET");
  const RouteMatch post = table.match("POST", "/h/x");
  EXPECT_EQ(post.route, nullptr);
  EXPECT_EQ(post.pattern, "/h/{*path}");
  EXPECT_THROW(table.add("GET", "/h/{*path}", none), std::invalid_argument);
}

}  // namespace
}  // namespace quorvane::platform::http
