// The writer's output byte for byte: member order, numbers and every escape class.
#include "platform/json/JsonObjectWriter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quorvane::platform::json {
namespace {

TEST(JsonObjectWriter, KeepsMemberOrderInCompactForm) {
  const std::string text = JsonObjectWriter()
                               .member("timestamp", "2026-01-02T03:04:05.006+00:00")
                               .member("status", 404)
                               .member("error", "Not Found")
                               .member("path", "/x")
                               .text();
  EXPECT_EQ(text,
            R"({"timestamp":"2026-01-02T03:04:05.006+00:00","status":404,"error":"Not Found","path":"/x"})");
  EXPECT_EQ(JsonObjectWriter().text(), "{}");
}

TEST(JsonObjectWriter, WritesWholeNumbersInDecimal) {
  EXPECT_EQ(JsonObjectWriter().member("n", -7).member("z", 0).text(), R"({"n":-7,"z":0})");
  EXPECT_EQ(JsonObjectWriter().member("min", std::numeric_limits<std::int64_t>::min()).text(),
            R"({"min":-9223372036854775808})");
}

TEST(JsonObjectWriter, EscapesNamesLikeValues) {
  EXPECT_EQ(JsonObjectWriter().member("a\"b", "c").text(), R"({"a\"b":"c"})");
}

struct EscapeCase {
  std::string text;
  std::string quoted;
};

TEST(JsonObjectWriter, EscapesOnlyWhatTheRulesName) {
  const EscapeCase cases[] = {
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x0B\x1F", 4), R"("\u0000\u0001\u000b\u001f")"},
      {"\x7F", "\"\x7F\""},
      {"</p> & = ' /", R"("</p> & = ' /")"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       R"("a\u2028b\u2029")"},
      // U+2027 and U+202A sit next to the two separators and stay raw.
      {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(quotedString(c.text), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace quorvane::platform::json
