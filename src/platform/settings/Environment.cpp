#include "platform/settings/Environment.hpp"

#include <vector>

extern char** environ;

namespace quorvane::platform::settings {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Environment processEnvironment() {
  Environment environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

std::string environmentName(std::string_view key, HyphenForm form) {
  std::string name;
  name.reserve(key.size() + 2);
  for (char c : key) {
    switch (c) {
      case '.':
      case '[':
        name += '_';
        break;
      case ']':
        break;
      case '-':
        if (form == HyphenForm::Underscore) name += '_';
        break;
      default:
        name += toUpper(c);
    }
  }
  return name;
}

std::optional<std::string> keyForEnvironmentName(std::string_view name) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (true) {
    const size_t underscore = name.find('_', start);
    words.push_back(name.substr(start, underscore - start));
    if (underscore == std::string_view::npos) break;
    start = underscore + 1;
  }
  std::string key;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word.empty()) return std::nullopt;
    bool digits = true;
    for (char c : word) {
      if (!isUpper(c) && !isDigit(c)) return std::nullopt;
      digits = digits && isDigit(c);
    }
    if (digits) {
      if (i == 0) return std::nullopt;
      key += '[';
      key += word;
      key += ']';
      continue;
    }
    if (i > 0) key += '.';
    for (char c : word) key += toLower(c);
  }
  return key;
}

}  // namespace quorvane::platform::settings
