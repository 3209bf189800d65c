// The origin rule and the route-level cross-origin check, on answers built in memory.
#include "platform/http/CrossOriginCheck.hpp"

#include "WebRequests.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvane::platform::http {
namespace {
using ::testing::ElementsAre;
using testing::requestWith;

TEST(AllowedOrigins, AdmitsListedOriginsIgnoringCaseAndOneTrailingSlash) {
  const AllowedOrigins origins({"https://portal.example.org", "https://Test.example.org/", "*"});
  for (const char* admitted : {"https://portal.example.org", "HTTPS://PORTAL.example.org/",
                               "https://test.example.org", "https://test.example.org/", "*"}) {
    EXPECT_TRUE(origins.admits(admitted)) << admitted;
  }
  for (const char* refused : {"https://portal.example.org//", "http://portal.example.org",
                              "https://portal.example.org:443", "https://other.example.org", "null", ""}) {
    EXPECT_FALSE(origins.admits(refused)) << refused;
  }
  EXPECT_FALSE(AllowedOrigins({}).admits("https://portal.example.org"));
}

CrossOriginCheck checkAdmitting(std::vector<std::string> origins) {
  CorsMappings mappings;
  mappings.addMapping("/**", std::make_shared<const AllowedOrigins>(std::move(origins)));
  return CrossOriginCheck(std::move(mappings));
}

struct SameOriginCase {
  std::string origin;
  std::string host;
  bool passes;
};

TEST(CrossOriginCheck, SameOriginIsSchemeHostAndPortOfTheHostHeader) {
  const CrossOriginCheck check = checkAdmitting({});
  const SameOriginCase cases[] = {
      {"http://localhost:7777", "localhost:7777", true},
      {"http://localhost", "localhost:80", true},
      {"http://localhost:80", "localhost", true},
      {"http://[::1]:7777", "[::1]:7777", true},
      {"http://localhost:7777", "localhost:7778", false},
      {"http://localhost:7777", "127.0.0.1:7777", false},
      {"https://localhost:7777", "localhost:7777", false},
      {"http://LOCALHOST:7777", "localhost:7777", false},
      {"ws://localhost", "localhost", false},
      {"null", "localhost", false},
  };
  for (const SameOriginCase& c : cases) {
    Response response;
    EXPECT_EQ(check(requestWith({{"Origin", c.origin}, {"Host", c.host}}), response), c.passes)
        << c.origin << " from " << c.host;
  }
}

TEST(CrossOriginCheck, RefusesUnparsableAndUnadmittedOriginsWithTheFixedText) {
  const CrossOriginCheck check = checkAdmitting({"https://portal.example.org"});
  for (const char* origin : {"http://exa mple.org", "https://other.example.org", "null"}) {
    Response response;
    EXPECT_FALSE(check(requestWith({{"Origin", origin}, {"Host", "localhost"}}), response)) << origin;
    EXPECT_EQ(response.status(), 403);
    EXPECT_EQ(response.body(), "Invalid CORS request");
  }
  Response admitted;
  EXPECT_TRUE(
      check(requestWith({{"Origin", "https://portal.example.org"}, {"Host", "localhost"}}), admitted));
}

TEST(CrossOriginCheck, AddsEachVaryLineOnceAndLeavesUncoveredPathsAlone) {
  const CrossOriginCheck check = checkAdmitting({});
  Response response;
  response.setHeader("Vary", "Origin");
  response.setHeader("Access-Control-Allow-Origin", "*");
  EXPECT_TRUE(check(requestWith({{"Origin", ""}}), response));
  EXPECT_TRUE(check(requestWith({{"Origin", ""}}), response));
  EXPECT_THAT(response.headers().getAll("Vary"),
              ElementsAre("Origin", "Access-Control-Request-Method", "Access-Control-Request-Headers"));

  CorsMappings bridgeOnly;
  bridgeOnly.addMapping("/bridge/**", std::make_shared<const AllowedOrigins>(std::vector<std::string>{}));
  Response uncovered;
  EXPECT_TRUE(
      CrossOriginCheck(std::move(bridgeOnly))(requestWith({{"Origin", "null"}}, "/bridgework"), uncovered));
  EXPECT_EQ(uncovered.headers().size(), 0u);
}

}  // namespace
}  // namespace quorvane::platform::http
