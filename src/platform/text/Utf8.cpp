// UTF-8 validation and repair, following the Unicode standard's table of well-formed byte sequences.
#include "platform/text/Utf8.hpp"

namespace quorvane::platform::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence that starts at `i`, or the length of its maximal ill-formed prefix
// (at least 1) negated.
int sequenceAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= s.size()) return -k;
    const unsigned char next = byte(i + k);
    const unsigned char min = k == 1 ? low : 0x80;
    const unsigned char max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return -k;
  }
  return length;
}

bool isValid(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const int n = sequenceAt(s, i);
    if (n < 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string toValidUtf8(std::string_view bytes) {
  // Sized at once: growing by doubling would take up to twice the text's size and hold the old block too.
  std::string out;
  out.reserve(validUtf8Size(bytes));
  size_t i = 0;
  while (i < bytes.size()) {
    const int n = sequenceAt(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    out.append(kReplacement);
    i += -n;
  }
  return out;
}

std::string toValidUtf8(std::string&& bytes) {
  if (isValid(bytes)) return std::move(bytes);
  std::string valid = toValidUtf8(std::string_view(bytes));
  // The caller gave the bytes up; they need not stay beside their valid form.
  std::string().swap(bytes);
  return valid;
}

std::size_t validUtf8Size(std::string_view bytes) {
  std::size_t size = 0;
  for (size_t i = 0; i < bytes.size();) {
    const int n = sequenceAt(bytes, i);
    size += n > 0 ? static_cast<size_t>(n) : kReplacement.size();
    i += static_cast<size_t>(n > 0 ? n : -n);
  }
  return size;
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out += encodeUtf8(c);
  return out;
}

std::string encodeUtf8(char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::string(kReplacement);
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace quorvane::platform::text
