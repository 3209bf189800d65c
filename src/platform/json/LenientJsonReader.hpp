// Reads the first JSON object of a text by lenient rules: single quotes, unquoted names and values,
// semicolons between members, trailing separators; whatever follows the object is ignored.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::json {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Boolean, Number, Text, Object, Array };

  Kind kind = Kind::Null;
  // Text: the decoded text; Number: the number as written; Boolean: "true" or "false".
  std::string text;
  // Object: its members in order, names unique.
  std::vector<JsonMember> members;
  // Array: its elements in order.
  std::vector<JsonValue> elements;

  // The member of an object named exactly `name`, or null.
  const JsonValue* member(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// The text is no object by the reading rules; the message says where and why.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Objects and arrays nested deeper than this are refused rather than read.
inline constexpr std::size_t kJsonDepthLimit = 256;

// Reading rules: characters U+0001 to U+0020 are skipped around tokens and U+0000 ends the text; the text
// must begin with "{"; names are quoted (either quote) or unquoted; members are separated by "," or ";"
// and one may come before "}"; a name given twice is refused; values are strings in either quote, objects,
// arrays or unquoted text (true, false and null in any letter case, a number when it begins with a digit or
// "-" and reads as one, text otherwise); strings take the escapes b t n f r " ' \ / and uXXXX and may hold
// no raw line break; an array's empty place before a comma is a null element and a comma may come before
// "]". Throws JsonReadError.
JsonValue readLenientObject(std::string_view text);

}  // namespace quorvane::platform::json
