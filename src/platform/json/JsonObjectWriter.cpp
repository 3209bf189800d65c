// The exact JSON object writer: its escapes are what pages and their parsers see.
#include "platform/json/JsonObjectWriter.hpp"

#include <array>

namespace quorvane::platform::json {
namespace {

// U+2028 and U+2029 in UTF-8; JavaScript before ES2019 could not take them raw inside a string literal.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

std::string unicodeEscape(unsigned code) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  return {'\\',
          'u',
          kHex[(code >> 12) & 0xF],
          kHex[(code >> 8) & 0xF],
          kHex[(code >> 4) & 0xF],
          kHex[code & 0xF]};
}

std::string_view shortEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return {};
  }
}

}  // namespace

JsonObjectWriter& JsonObjectWriter::member(std::string_view name, std::string_view text) {
  beginMember(name);
  members_ += quotedString(text);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::member(std::string_view name, std::int64_t number) {
  beginMember(name);
  members_ += std::to_string(number);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::nullMember(std::string_view name) {
  beginMember(name);
  members_ += "null";
  return *this;
}

std::string JsonObjectWriter::text() const { return "{" + members_ + "}"; }

void JsonObjectWriter::beginMember(std::string_view name) {
  if (!members_.empty()) members_ += ',';
  members_ += quotedString(name);
  members_ += ':';
}

std::string quotedString(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) {
      quoted += unicodeEscape(rest.starts_with(kLineSeparator) ? 0x2028 : 0x2029);
      i += kLineSeparator.size() - 1;
      continue;
    }
    const char c = text[i];
    if (const std::string_view escape = shortEscape(c); !escape.empty()) {
      quoted += escape;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      quoted += unicodeEscape(static_cast<unsigned char>(c));
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace quorvane::platform::json
