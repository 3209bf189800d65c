// The one place where bytes from outside become UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::platform::text {

// `bytes` as valid UTF-8: every maximal ill-formed subsequence becomes U+FFFD (as the Unicode standard's
// "substitution of maximal subparts" practice, which browsers and most runtimes follow).
std::string toValidUtf8(std::string_view bytes);
// The same, taking over `bytes` without a copy when they are valid already.
std::string toValidUtf8(std::string&& bytes);

// The size of `bytes` as valid UTF-8, which is up to three times theirs; without making it.
std::size_t validUtf8Size(std::string_view bytes);

// ISO-8859-1 bytes as UTF-8 text (each byte is the code point of the same value).
std::string latin1ToUtf8(std::string_view bytes);

// The UTF-8 form of one code point; surrogates and values past U+10FFFF give U+FFFD.
std::string encodeUtf8(char32_t codePoint);

}  // namespace quorvane::platform::text
