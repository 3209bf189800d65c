// "${key}" placeholders inside setting values and other texts, replaced by the values of the settings they
// name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::settings {

// The raw value of a key (its placeholders not yet replaced), if any source holds it.
using RawLookup = std::function<std::optional<std::string>(std::string_view key)>;

// `text` with every "${...}" placeholder replaced:
// - the key of a placeholder may hold placeholders itself ("${a${b}}"), replaced first;
// - the value found may hold placeholders, replaced in turn; the replaced text is not searched again;
// - "${key:default}" gives `default` when no source holds `key` (a key holding ":" is looked up whole first);
// - an unclosed "${" stays as written.
// Throws PlaceholderError "Could not resolve placeholder 'KEY' in value \"TEXT\"", where TEXT is the text
// that holds the placeholder (`text` itself, or the value of a setting that `text` led to), and "Circular
// placeholder reference 'KEY' in property definitions" when a placeholder is met again while it is being
// replaced.
std::string resolvePlaceholders(std::string_view text, const RawLookup& lookup);

}  // namespace quorvane::platform::settings
