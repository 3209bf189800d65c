// Checks of the host forms; the IPv6 check also finds where a literal goes wrong, for the error's index.
#include "platform/uri/UriHost.hpp"

#include "platform/uri/UriChars.hpp"

namespace quorvane::platform::uri {
namespace {

using namespace chars;

bool isDomainLabel(std::string_view label) {
  if (label.empty() || !isAlphanum(label.front()) || !isAlphanum(label.back())) return false;
  for (char c : label) {
    if (!isAlphanum(c) && c != '-') return false;
  }
  return true;
}

// Fault index of a dotted quad of 1 to 3 digit parts, each at most 255, filling [from, to) exactly.
std::optional<std::size_t> dottedQuadFault(std::string_view input, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= to || input[i] != '.') return i;
      ++i;
    }
    const std::size_t start = i;
    int value = 0;
    while (i < to && isDigit(input[i]) && i - start < 3) value = value * 10 + (input[i++] - '0');
    if (i == start || value > 255) return start;
  }
  if (i != to) return i;
  return std::nullopt;
}

std::size_t hexRunEnd(std::string_view input, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to && isHex(input[i])) ++i;
  return i;
}

}  // namespace

bool isHostname(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  std::string_view label;
  while (true) {
    const std::size_t dot = text.find('.');
    label = text.substr(0, dot);
    if (!isDomainLabel(label)) return false;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return isAlpha(label.front());
}

bool isIpv4Address(std::string_view text) {
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty()) return false;
    for (char c : part) {
      if (!isDigit(c)) return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

std::optional<std::size_t> ipv6Fault(std::string_view input, std::size_t from, std::size_t to) {
  int groups = 0;
  bool compressed = false;
  std::size_t i = from;
  if (input.substr(i, 2) == "::" && i + 2 <= to) {
    compressed = true;
    i += 2;
  }
  while (i < to) {
    const std::size_t runEnd = hexRunEnd(input, i, to);
    if (runEnd < to && input[runEnd] == '.') {
      // An embedded IPv4 address ends the literal and counts as two groups.
      if (auto fault = dottedQuadFault(input, i, to)) return fault;
      groups += 2;
      i = to;
      break;
    }
    if (runEnd == i) return i;
    if (runEnd - i > 4) return i + 4;
    ++groups;
    i = runEnd;
    if (i == to) break;
    if (input[i] != ':') return i;
    if (i + 1 < to && input[i + 1] == ':') {
      if (compressed) return i + 1;
      compressed = true;
      i += 2;
      continue;
    }
    if (++i == to) return i;
  }
  if (compressed ? groups > 7 : groups != 8) return from;
  return std::nullopt;
}

}  // namespace quorvane::platform::uri
