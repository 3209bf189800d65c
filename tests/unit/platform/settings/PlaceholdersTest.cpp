// "${...}" placeholders replaced from a fixed set of raw values.
#include "platform/settings/Placeholders.hpp"

#include "platform/settings/SettingsErrors.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quorvane::platform::settings {
namespace {

const std::map<std::string, std::string, std::less<>> kValues = {
    {"host", "127.0.0.1"},
    {"port", "11100"},
    {"url", "http://${host}:${port}"},
    {"which", "port"},
    {"indirect", "${url}"},
    {"name.b", "inner"},
    {"b", "b"},
    {"self", "${self}"},
    {"ping", "x${pong}"},
    {"pong", "${ping}"},
    {"hole", "before ${missing} after"},
    {"empty", ""},
};

std::string resolve(std::string_view text) {
  return resolvePlaceholders(text, [](std::string_view key) -> std::optional<std::string> {
    const auto it = kValues.find(key);
    if (it == kValues.end()) return std::nullopt;
    return it->second;
  });
}

TEST(Placeholders, ReplacesNestedKeysAndValuesThatHoldPlaceholders) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"no placeholder", "no placeholder"},
      {"${port}", "11100"},
      {"${url}/rd", "http://127.0.0.1:11100/rd"},
      {"${indirect}", "http://127.0.0.1:11100"},
      {"${${which}}", "11100"},
      {"${name.${b}}", "inner"},
      {"[${empty}]", "[]"},
      {"${port}${port}", "1110011100"},
      {"${missing:fallback}", "fallback"},
      {"${port:fallback}", "11100"},
      {"${missing:${host}}", "127.0.0.1"},
      {"${missing:}", ""},
      {"unclosed ${port", "unclosed ${port"},
      {"$port {port}", "$port {port}"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(resolve(text), expected) << text;
}

TEST(Placeholders, MissingKeyNamesTheKeyAndTheTextThatHoldsIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"${bridge.rd-service.maxport}",
       "Could not resolve placeholder 'bridge.rd-service.maxport' in value \"${bridge.rd-service.maxport}\""},
      {"x ${missing} y", "Could not resolve placeholder 'missing' in value \"x ${missing} y\""},
      {"${hole}", "Could not resolve placeholder 'missing' in value \"before ${missing} after\""},
      {"${a${b}}", "Could not resolve placeholder 'ab' in value \"${a${b}}\""},
  };
  for (const auto& [text, message] : cases) {
    try {
      resolve(text);
      ADD_FAILURE() << text;
    } catch (const PlaceholderError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(Placeholders, CycleFailsInsteadOfRecursingForever) {
  for (const std::string_view text : {"${self}", "${ping}", "${pong}"}) {
    try {
      resolve(text);
      ADD_FAILURE() << text;
    } catch (const PlaceholderError& e) {
      EXPECT_NE(std::string(e.what()).find("Circular placeholder reference"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quorvane::platform::settings
