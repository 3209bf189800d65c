// The URI reference check: which texts pass, what components they give, and how a fault is reported.
#include "platform/uri/Uri.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::platform::uri {
namespace {

using Text = std::optional<std::string>;

struct Components {
  const char* input;
  Text scheme;
  Text authority;
  bool serverAuthority;
  Text host;
  int port;
  std::string path;
  Text query;
  Text fragment;
};

TEST(UriParser, ValidReferencesSplitIntoTheirComponents) {
  const Components cases[] = {
      {"https://127.0.0.1:11100", "https", "127.0.0.1:11100", true, "127.0.0.1", 11100, "", {}, {}},
      {"https://127.0.0.1/:11100", "https", "127.0.0.1", true, "127.0.0.1", -1, "/:11100", {}, {}},
      {"http://127.0.0.1:11100/rd/capture?a=1#top", "http", "127.0.0.1:11100", true, "127.0.0.1", 11100,
       "/rd/capture", "a=1", "top"},
      {"http://[::1]:11100/x", "http", "[::1]:11100", true, "[::1]", 11100, "/x", {}, {}},
      {"http://[::ffff:127.0.0.1]", "http", "[::ffff:127.0.0.1]", true, "[::ffff:127.0.0.1]", -1, "", {}, {}},
      {"http://[1:2:3:4:5:6:7:8]/", "http", "[1:2:3:4:5:6:7:8]", true, "[1:2:3:4:5:6:7:8]", -1, "/", {}, {}},
      {"http://localhost.:", "http", "localhost.:", true, "localhost.", -1, "", {}, {}},
      {"http://my_host:80/", "http", "my_host:80", false, {}, -1, "/", {}, {}},
      {"http://1.2.3:80", "http", "1.2.3:80", false, {}, -1, "", {}, {}},
      {"http://a@b@c/", "http", "a@b@c", false, {}, -1, "/", {}, {}},
      {"http://h:99999999999", "http", "h:99999999999", false, {}, -1, "", {}, {}},
      {"http:///p", "http", "", true, {}, -1, "/p", {}, {}},
      {"http://h/a%20b?q=%7e", "http", "h", true, "h", -1, "/a%20b", "q=%7e", {}},
      {"http://h?x=[1]#[f]", "http", "h", true, "h", -1, "", "x=[1]", "[f]"},
      {"mailto:a@b?subject=x", "mailto", {}, false, {}, -1, "a@b", "subject=x", {}},
      {"//[::1]:3000", {}, "[::1]:3000", true, "[::1]", 3000, "", {}, {}},
      {"../a/b:c;p", {}, {}, false, {}, -1, "../a/b:c;p", {}, {}},
      {"null", {}, {}, false, {}, -1, "null", {}, {}},
      {"", {}, {}, false, {}, -1, "", {}, {}},
      {"?only", {}, {}, false, {}, -1, "", "only", {}},
  };
  for (const Components& c : cases) {
    SCOPED_TRACE(c.input);
    const Uri uri = parseUri(c.input);
    EXPECT_EQ(uri.text, c.input);
    EXPECT_EQ(uri.scheme, c.scheme);
    EXPECT_EQ(uri.authority, c.authority);
    EXPECT_EQ(uri.serverAuthority, c.serverAuthority);
    EXPECT_EQ(uri.host, c.host);
    EXPECT_EQ(uri.port, c.port);
    EXPECT_EQ(uri.path, c.path);
    EXPECT_EQ(uri.query, c.query);
    EXPECT_EQ(uri.fragment, c.fragment);
    EXPECT_EQ(toString(uri), c.input);
  }
}

TEST(UriParser, UserInfoIsKeptApartFromTheHost) {
  const Uri uri = parseUri("http://user:pw%40x@example.com:8080");
  EXPECT_EQ(uri.userInfo, "user:pw%40x");
  EXPECT_EQ(uri.host, "example.com");
  EXPECT_EQ(uri.port, 8080);
}

struct Fault {
  const char* input;
  const char* reason;
  int index;
};

TEST(UriParser, FaultsNameTheReasonAndTheOffendingIndex) {
  const Fault cases[] = {
      {"http://1 27.0.0.1:11100", "Illegal character in authority", 7},
      {":11100", "Expected scheme name", 0},
      {":", "Expected scheme name", 0},
      {"1http://h", "Illegal character in scheme name", 0},
      {"ht tp://h", "Illegal character in scheme name", 2},
      {"http://h/a b", "Illegal character in path", 10},
      {"http://127.0.0.1:11100/rd capture", "Illegal character in path", 25},
      {"rd capture", "Illegal character in path", 2},
      {"http://h/p?a b", "Illegal character in query", 12},
      {"http://h/p#a#b", "Illegal character in fragment", 12},
      {"http://h/%zz", "Malformed escape pair", 9},
      {"http://h/%4", "Malformed escape pair", 9},
      {"http://h/p?%", "Malformed escape pair", 11},
      {"http://h/\xC3\xA9", "Illegal character in path", 9},
      {"http://h/a[1]", "Illegal character in path", 10},
      {"http://h<x>/", "Illegal character in authority", 7},
      {"http://[::1", "Expected closing bracket for IPv6 address", 11},
      {"http://[::1x]/", "Malformed IPv6 address", 11},
      {"http://[1:2:3:4:5:6:7:8:9]", "Malformed IPv6 address", 8},
      {"http://[1::2::3]", "Malformed IPv6 address", 13},
      {"http://[12345::]", "Malformed IPv6 address", 12},
      {"http://[1:2]", "Malformed IPv6 address", 8},
      {"http://[]", "Malformed IPv6 address", 8},
      {"http://[::1.2.3.256]", "Malformed IPv6 address", 16},
      {"http://[::1]x", "Illegal character after IPv6 address", 12},
      {"http://[::1]:8x", "Illegal character in port number", 14},
      {"http://a[::1]", "Illegal character in hostname", 8},
      {"mailto:", "Expected scheme-specific part", 7},
      {"mailto:a b", "Illegal character in opaque part", 8},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.input);
    try {
      parseUri(c.input);
      ADD_FAILURE() << "parsed";
    } catch (const UriSyntaxError& e) {
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_EQ(e.index(), c.index);
      EXPECT_EQ(e.input(), c.input);
      EXPECT_EQ(std::string(e.what()),
                std::string(c.reason) + " at index " + std::to_string(c.index) + ": " + c.input);
    }
  }
}

TEST(UriSyntaxError, MessageWithoutIndexLeavesThePositionOut) {
  const UriSyntaxError error("x y", "Bad reference");
  EXPECT_EQ(error.index(), -1);
  EXPECT_STREQ(error.what(), "Bad reference: x y");
}

}  // namespace
}  // namespace quorvane::platform::uri
