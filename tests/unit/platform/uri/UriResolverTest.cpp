// Resolution of references against a base, as a client follows a redirect's "Location".
#include "platform/uri/Uri.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::uri {
namespace {

TEST(UriResolver, FollowsTheExamplesOfRfc3986) {
  const Uri base = parseUri("http://a/b/c/d;p?q");
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"http:g", "http:g"},
  };
  for (const auto& [reference, expected] : cases) {
    EXPECT_EQ(resolve(base, parseUri(reference)).text, expected) << reference;
  }
}

TEST(UriResolver, ResultCarriesParsedComponents) {
  const Uri target = resolve(parseUri("https://127.0.0.1:11100"), parseUri("//127.0.0.1:11101/capture"));
  EXPECT_EQ(target.scheme, "https");
  EXPECT_EQ(target.host, "127.0.0.1");
  EXPECT_EQ(target.port, 11101);
  EXPECT_EQ(target.path, "/capture");
}

TEST(UriResolver, RelativePathAgainstAuthorityWithoutPathGetsARootSlash) {
  EXPECT_EQ(resolve(parseUri("http://127.0.0.1:11100"), parseUri("capture")).text,
            "http://127.0.0.1:11100/capture");
}

}  // namespace
}  // namespace quorvane::platform::uri
