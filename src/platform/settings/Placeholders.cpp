#include "platform/settings/Placeholders.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <set>

namespace quorvane::platform::settings {
namespace {

constexpr std::string_view kPrefix = "${";
constexpr std::string_view kSuffix = "}";
constexpr std::string_view kSimplePrefix = "{";
constexpr char kValueSeparator = ':';

class PlaceholderResolver {
 public:
  explicit PlaceholderResolver(const RawLookup& lookup) : lookup_(lookup) {}

  std::string parse(std::string_view value) {
    size_t start = value.find(kPrefix);
    if (start == std::string_view::npos) return std::string(value);
    std::string result(value);
    while (start != std::string::npos) {
      const size_t end = findEnd(result, start);
      if (end == std::string::npos) break;
      const std::string original = result.substr(start + kPrefix.size(), end - start - kPrefix.size());
      // Every placeholder text met is a part of `text` or of a raw value, so the set bounds the recursion.
      if (!visiting_.insert(original).second) {
        throw PlaceholderError("Circular placeholder reference '" + original + "' in property definitions");
      }
      const std::string placeholder = parse(original);
      std::optional<std::string> found = lookupWithDefault(placeholder);
      if (!found) {
        throw PlaceholderError("Could not resolve placeholder '" + placeholder + "' in value \"" +
                               std::string(value) + "\"");
      }
      const std::string replacement = parse(*found);
      result.replace(start, end + kSuffix.size() - start, replacement);
      start = result.find(kPrefix, start + replacement.size());
      visiting_.erase(original);
    }
    return result;
  }

 private:
  std::optional<std::string> lookupWithDefault(const std::string& placeholder) const {
    if (std::optional<std::string> found = lookup_(placeholder)) return found;
    const size_t separator = placeholder.find(kValueSeparator);
    if (separator == std::string::npos) return std::nullopt;
    if (std::optional<std::string> found = lookup_(std::string_view(placeholder).substr(0, separator)))
      return found;
    return placeholder.substr(separator + 1);
  }

  // The position of the "}" that closes the placeholder opened at `start`, counting nested "{".
  static size_t findEnd(const std::string& text, size_t start) {
    int nested = 0;
    for (size_t i = start + kPrefix.size(); i < text.size();) {
      if (text.compare(i, kSuffix.size(), kSuffix) == 0) {
        if (nested == 0) return i;
        --nested;
        i += kSuffix.size();
      } else if (text.compare(i, kSimplePrefix.size(), kSimplePrefix) == 0) {
        ++nested;
        i += kSimplePrefix.size();
      } else {
        ++i;
      }
    }
    return std::string::npos;
  }

  const RawLookup& lookup_;
  std::set<std::string, std::less<>> visiting_;
};

}  // namespace

std::string resolvePlaceholders(std::string_view text, const RawLookup& lookup) {
  return PlaceholderResolver(lookup).parse(text);
}

}  // namespace quorvane::platform::settings
