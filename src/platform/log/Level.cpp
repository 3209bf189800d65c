// Level names in both directions.
#include "platform/log/Level.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace quorvane::platform::log {
namespace {

constexpr std::array<std::pair<std::string_view, Level>, 6> kNames{{
    {"TRACE", Level::Trace},
    {"DEBUG", Level::Debug},
    {"INFO", Level::Info},
    {"WARN", Level::Warn},
    {"ERROR", Level::Error},
    {"OFF", Level::Off},
}};

bool equalsIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Level> parseLevel(std::string_view text) {
  for (const auto& [name, level] : kNames) {
    if (equalsIgnoringCase(text, name)) return level;
  }
  return std::nullopt;
}

std::string_view levelName(Level level) {
  for (const auto& [name, candidate] : kNames) {
    if (candidate == level) return name;
  }
  return "OFF";
}

}  // namespace quorvane::platform::log
