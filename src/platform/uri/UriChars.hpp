// Character classes of RFC 2396 (with the brackets RFC 2732 adds to "reserved") and the escape-aware scan.
#pragma once

#include "platform/uri/UriSyntaxError.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::uri::chars {

constexpr bool isIn(char c, std::string_view set) {
  return c != '\0' && set.find(c) != std::string_view::npos;
}
constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool isAlphanum(char c) { return isAlpha(c) || isDigit(c); }
constexpr bool isUnreserved(char c) { return isAlphanum(c) || isIn(c, "-_.!~*'()"); }
constexpr bool isReserved(char c) { return isIn(c, ";/?:@&=+$,[]"); }
constexpr bool isUric(char c) { return isReserved(c) || isUnreserved(c); }
constexpr bool isPchar(char c) { return isUnreserved(c) || isIn(c, ":@&=+$,"); }
constexpr bool isPathChar(char c) { return isPchar(c) || c == '/' || c == ';'; }
constexpr bool isSchemeChar(char c) { return isAlphanum(c) || isIn(c, "+-."); }
constexpr bool isUserInfoChar(char c) { return isUnreserved(c) || isIn(c, ";:&=+$,"); }
constexpr bool isRegNameChar(char c) { return isUnreserved(c) || isIn(c, "$,;:@&=+"); }

// Index of the first character in [from, to) of `input` that `allowed` rejects, skipping well-formed
// escapes ("%" and two hex digits). A "%" without two hex digits after it is a syntax error in any
// component, so it throws rather than returning.
template <class Allowed>
std::optional<std::size_t> findIllegal(std::string_view input, std::size_t from, std::size_t to,
                                       Allowed allowed) {
  for (std::size_t i = from; i < to; ++i) {
    if (input[i] != '%') {
      if (!allowed(input[i])) return i;
      continue;
    }
    if (i + 2 >= to || !isHex(input[i + 1]) || !isHex(input[i + 2])) {
      throw UriSyntaxError(std::string(input), "Malformed escape pair", static_cast<std::ptrdiff_t>(i));
    }
    i += 2;
  }
  return std::nullopt;
}

// Throws `reason` at the first character of [from, to) that `allowed` rejects.
template <class Allowed>
void requireAll(std::string_view input, std::size_t from, std::size_t to, Allowed allowed,
                const char* reason) {
  if (auto bad = findIllegal(input, from, to, allowed)) {
    throw UriSyntaxError(std::string(input), reason, static_cast<std::ptrdiff_t>(*bad));
  }
}

}  // namespace quorvane::platform::uri::chars
