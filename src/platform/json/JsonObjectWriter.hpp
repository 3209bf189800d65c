// Writes one JSON object in compact form, with its members in the order they are added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::platform::json {

// Names and string values are expected as UTF-8 and written as they are, apart from the escapes of
// quotedString.
class JsonObjectWriter {
 public:
  JsonObjectWriter& member(std::string_view name, std::string_view text);
  JsonObjectWriter& member(std::string_view name, std::int64_t number);
  // A member whose value is absent: written as null, never left out.
  JsonObjectWriter& nullMember(std::string_view name);

  // The object so far, closed.
  std::string text() const;

 private:
  void beginMember(std::string_view name);

  std::string members_;
};

// `text` as a JSON string: in double quotes, with the quotation mark and the backslash escaped, U+0008,
// U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r, every other control character below U+0020 and
// U+2028 and U+2029 as \u with four lower-case hexadecimal digits; everything else unchanged.
std::string quotedString(std::string_view text);

}  // namespace quorvane::platform::json
