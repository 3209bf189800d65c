// The properties text form: logical lines first, then key, separator and value.
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"
#include "platform/text/CodeUnits.hpp"
#include "platform/text/Utf8.hpp"

#include <optional>

namespace quorvane::platform::settings {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

struct LogicalLine {
  std::string text;
  int line;
};

// Reads the natural lines of `s` from `i` into logical lines: comment and blank lines dropped, continued
// lines joined. A comment line never continues; a continued line that turns out blank ends the logical line.
class LineReader {
 public:
  explicit LineReader(std::string_view s) : s_(s) {}

  std::optional<LogicalLine> next() {
    while (true) {
      skipBlanks();
      if (i_ == s_.size()) return std::nullopt;
      if (isLineEnd(s_[i_])) {
        consumeLineEnd();
        continue;
      }
      if (s_[i_] == '#' || s_[i_] == '!') {
        while (i_ < s_.size() && !isLineEnd(s_[i_])) ++i_;
        consumeLineEnd();
        continue;
      }
      return readLogicalLine();
    }
  }

 private:
  LogicalLine readLogicalLine() {
    LogicalLine result{"", line_};
    while (true) {
      bool precedingBackslash = false;
      while (i_ < s_.size() && !isLineEnd(s_[i_])) {
        precedingBackslash = s_[i_] == '\\' ? !precedingBackslash : false;
        result.text += s_[i_++];
      }
      consumeLineEnd();
      if (!precedingBackslash) return result;
      result.text.pop_back();
      skipBlanks();
    }
  }

  void skipBlanks() {
    while (i_ < s_.size() && isBlank(s_[i_])) ++i_;
  }

  void consumeLineEnd() {
    if (i_ == s_.size()) return;
    if (s_[i_] == '\r' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') ++i_;
    ++i_;
    ++line_;
  }

  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
};

// The text of a key or value with its escapes replaced. `s` is UTF-8 already; an escaped byte of a multi-byte
// character is kept, so the character stays whole.
std::string unescape(std::string_view s, std::string_view description, int line) {
  std::string out;
  char32_t pendingHigh = 0;  // a high surrogate waiting for its low half, or 0
  const auto flushHigh = [&] {
    if (pendingHigh != 0) out += text::encodeUtf8(pendingHigh);
    pendingHigh = 0;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      flushHigh();
      out += s[i];
      continue;
    }
    if (++i == s.size()) break;
    const char c = s[i];
    if (c != 'u') {
      flushHigh();
      switch (c) {
        case 't':
          out += '\t';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 'f':
          out += '\f';
          break;
        default:
          out += c;
      }
      continue;
    }
    char32_t unit = 0;
    for (int k = 1; k <= 4; ++k) {
      const int digit = i + k < s.size() ? text::hexDigitValue(s[i + k]) : -1;
      if (digit < 0) {
        throw SettingsFileError("Malformed \\uxxxx encoding in " + std::string(description) + " - line " +
                                std::to_string(line));
      }
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    i += 4;
    if (text::isLowSurrogate(unit) && pendingHigh != 0) {
      out += text::encodeUtf8(0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh = 0;
      continue;
    }
    flushHigh();
    if (text::isHighSurrogate(unit)) {
      pendingHigh = unit;
      continue;
    }
    out += text::encodeUtf8(unit);
  }
  flushHigh();
  return out;
}

}  // namespace

std::vector<FileEntry> parsePropertiesForm(std::string_view bytes, std::string_view description) {
  const std::string text = text::latin1ToUtf8(bytes);
  std::vector<FileEntry> entries;
  LineReader reader(text);
  while (const std::optional<LogicalLine> logical = reader.next()) {
    const std::string_view line = logical->text;
    size_t keyEnd = 0;
    size_t valueStart = line.size();
    bool hasSeparator = false;
    bool precedingBackslash = false;
    for (; keyEnd < line.size(); ++keyEnd) {
      const char c = line[keyEnd];
      if (!precedingBackslash && (c == '=' || c == ':')) {
        valueStart = keyEnd + 1;
        hasSeparator = true;
        break;
      }
      if (!precedingBackslash && isBlank(c)) {
        valueStart = keyEnd + 1;
        break;
      }
      precedingBackslash = c == '\\' ? !precedingBackslash : false;
    }
    // Blanks after the key, then at most one "=" or ":" if the key ended at a blank, then blanks again.
    while (valueStart < line.size()) {
      const char c = line[valueStart];
      if (!isBlank(c)) {
        if (hasSeparator || (c != '=' && c != ':')) break;
        hasSeparator = true;
      }
      ++valueStart;
    }
    entries.push_back({unescape(line.substr(0, keyEnd), description, logical->line),
                       unescape(line.substr(valueStart), description, logical->line), logical->line, 0});
  }
  return entries;
}

}  // namespace quorvane::platform::settings
