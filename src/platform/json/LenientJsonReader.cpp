// A recursive reader whose depth is bounded, so a deeply nested text is refused before it can exhaust the
// stack.
#include "platform/json/LenientJsonReader.hpp"

#include "platform/text/Ascii.hpp"
#include "platform/text/CodeUnits.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace quorvane::platform::json {
namespace {

// The characters that end unquoted text.
constexpr std::string_view kUnquotedEnd = ",:[]{}/\\\";=#";

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number syntax of JSON, with leading zeros allowed.
bool readsAsNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t exponent = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, exponent);
  if (exponent != std::string_view::npos) {
    std::string_view power = text.substr(exponent + 1);
    if (power.starts_with('+') || power.starts_with('-')) power.remove_prefix(1);
    if (!isDigits(power)) return false;
  }
  const std::size_t point = mantissa.find('.');
  if (point == std::string_view::npos) return isDigits(mantissa);
  return isDigits(mantissa.substr(0, point)) && isDigits(mantissa.substr(point + 1));
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  JsonValue readDocument() {
    skipBlanks();
    if (peek() != '{') fail("the text does not begin with '{'");
    return readObject(0);
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw JsonReadError(why + " at character " + std::to_string(position_));
  }

  bool atEnd() const { return position_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[position_]; }

  void skipBlanks() {
    while (!atEnd() && static_cast<unsigned char>(text_[position_]) <= 0x20) ++position_;
  }

  void enter(std::size_t depth) const {
    if (depth >= kJsonDepthLimit) fail("nested too deep");
  }

  JsonValue readObject(std::size_t depth) {
    enter(depth);
    ++position_;
    JsonValue object;
    object.kind = JsonValue::Kind::Object;
    std::unordered_set<std::string> names;
    for (;;) {
      skipBlanks();
      if (peek() == '}') break;
      std::string name = readName();
      skipBlanks();
      if (peek() != ':') fail("expected ':' after a name");
      ++position_;
      if (!names.insert(name).second) fail("duplicate name \"" + name + "\"");
      JsonValue value = readValue(depth);
      object.members.push_back({std::move(name), std::move(value)});
      skipBlanks();
      if (peek() == '}') break;
      if (peek() != ',' && peek() != ';') fail("expected ',' or '}'");
      ++position_;
    }
    ++position_;
    return object;
  }

  std::string readName() {
    if (peek() == '"' || peek() == '\'') return readString();
    if (atEnd()) fail("the text ends inside an object");
    return readUnquoted();
  }

  JsonValue readValue(std::size_t depth) {
    skipBlanks();
    JsonValue value;
    switch (peek()) {
      case '{':
        return readObject(depth + 1);
      case '[':
        return readArray(depth + 1);
      case '"':
      case '\'':
        value.kind = JsonValue::Kind::Text;
        value.text = readString();
        return value;
      default:
        break;
    }
    if (atEnd()) fail("the text ends before a value");
    value.text = readUnquoted();
    if (text::equalsIgnoreCase(value.text, "true") || text::equalsIgnoreCase(value.text, "false")) {
      value.kind = JsonValue::Kind::Boolean;
      value.text = text::equalsIgnoreCase(value.text, "true") ? "true" : "false";
    } else if (text::equalsIgnoreCase(value.text, "null")) {
      value.kind = JsonValue::Kind::Null;
      value.text.clear();
    } else if ((std::isdigit(static_cast<unsigned char>(value.text[0])) || value.text[0] == '-') &&
               readsAsNumber(value.text)) {
      value.kind = JsonValue::Kind::Number;
    } else {
      value.kind = JsonValue::Kind::Text;
    }
    return value;
  }

  JsonValue readArray(std::size_t depth) {
    enter(depth);
    ++position_;
    JsonValue array;
    array.kind = JsonValue::Kind::Array;
    skipBlanks();
    if (peek() == ']') {
      ++position_;
      return array;
    }
    for (;;) {
      skipBlanks();
      if (peek() == ',') {
        array.elements.emplace_back();
      } else {
        array.elements.push_back(readValue(depth));
        skipBlanks();
      }
      if (peek() == ']') break;
      if (peek() != ',') fail("expected ',' or ']'");
      ++position_;
      skipBlanks();
      if (peek() == ']') break;
    }
    ++position_;
    return array;
  }

  // Runs to the end, a control character or a character of kUnquotedEnd; blanks around it are dropped.
  std::string readUnquoted() {
    const std::size_t start = position_;
    while (!atEnd() && static_cast<unsigned char>(text_[position_]) >= 0x20 &&
           kUnquotedEnd.find(text_[position_]) == std::string_view::npos) {
      ++position_;
    }
    std::string_view found = text_.substr(start, position_ - start);
    while (found.ends_with(' ')) found.remove_suffix(1);
    if (found.empty()) fail("expected a value");
    return std::string(found);
  }

  std::string readString() {
    const char quote = text_[position_++];
    std::string decoded;
    for (;;) {
      if (atEnd()) fail("the text ends inside a string");
      const char c = text_[position_++];
      if (c == quote) return decoded;
      if (c == '\n' || c == '\r') fail("a line break inside a string");
      if (c != '\\') {
        decoded += c;
        continue;
      }
      readEscape(decoded);
    }
  }

  void readEscape(std::string& decoded) {
    if (atEnd()) fail("the text ends inside an escape");
    const char c = text_[position_++];
    switch (c) {
      case 'b':
        decoded += '\b';
        return;
      case 't':
        decoded += '\t';
        return;
      case 'n':
        decoded += '\n';
        return;
      case 'f':
        decoded += '\f';
        return;
      case 'r':
        decoded += '\r';
        return;
      case '"':
      case '\'':
      case '\\':
      case '/':
        decoded += c;
        return;
      case 'u':
        decoded += text::encodeUtf8(readCodeUnits());
        return;
      default:
        fail("an unknown escape");
    }
  }

  char32_t readUnit() {
    if (position_ + 4 > text_.size()) fail("an escape with fewer than four hexadecimal digits");
    char32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = text::hexDigitValue(text_[position_++]);
      if (digit < 0) fail("an escape with a character that is no hexadecimal digit");
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
  }

  // One code point from \uXXXX, joined with a following \uXXXX when the two form a surrogate pair; a lone
  // surrogate becomes U+FFFD, since UTF-8 cannot hold it.
  char32_t readCodeUnits() {
    const char32_t unit = readUnit();
    if (!text::isHighSurrogate(unit) || text_.substr(position_, 2) != "\\u") return unit;
    const std::size_t mark = position_;
    position_ += 2;
    const char32_t low = readUnit();
    if (text::isLowSurrogate(low)) return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    position_ = mark;
    return unit;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

const JsonValue* JsonValue::member(std::string_view name) const {
  for (const auto& [memberName, value] : members) {
    if (memberName == name) return &value;
  }
  return nullptr;
}

JsonValue readLenientObject(std::string_view text) { return Reader(text).readDocument(); }

}  // namespace quorvane::platform::json
