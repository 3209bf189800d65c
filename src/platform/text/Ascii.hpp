// ASCII letter case and blanks, as protocol tokens, header values and list items are compared and trimmed.
// Inline, so that the parsers that use them need no library of their own.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace quorvane::platform::text {

constexpr char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Comparison without regard to ASCII letter case; other bytes must match exactly.
constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return toLowerAscii(x) == toLowerAscii(y);
         });
}

constexpr bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

inline std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), toLowerAscii);
  return lower;
}

// `text` without leading and trailing blanks and tabs, the whitespace around header values and list items.
constexpr std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace quorvane::platform::text
