#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::text {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Utf8, InvalidSequencesBecomeOneReplacementPerMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"ascii", "abc", "abc"},
      {"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation",
       "a\x80"
       "b",
       "a" + fffd + "b"},
      {"latin-1 byte", "caf\xE9", "caf" + fffd},
      {"truncated three-byte",
       "\xE2\x82"
       "x",
       fffd + "x"},
      {"overlong", "\xC0\xAF", fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"truncated at end", "\xF0\x9F\x98", fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toValidUtf8(c.input), c.expected);
    // The size is known before the text is made, and a string given up is repaired the same way.
    EXPECT_EQ(validUtf8Size(c.input), c.expected.size());
    EXPECT_EQ(toValidUtf8(std::string(c.input)), c.expected);
  }
}

TEST(Utf8, Latin1BytesKeepTheirCodePoints) { EXPECT_EQ(latin1ToUtf8("caf\xE9\xFF"), "caf\xC3\xA9\xC3\xBF"); }

}  // namespace
}  // namespace quorvane::platform::text
