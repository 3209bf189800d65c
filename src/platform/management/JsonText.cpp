// Number text through to_chars, which is exact and does not depend on the locale.
#include "platform/management/JsonText.hpp"

#include "platform/json/JsonObjectWriter.hpp"

#include <charconv>
#include <cmath>

namespace quorvane::platform::management {

std::string jsonNumber(double value) {
  if (std::isnan(value)) return json::quotedString("NaN");
  if (std::isinf(value)) return json::quotedString(value > 0 ? "Infinity" : "-Infinity");
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  std::string number(text, ec == std::errc() ? end : text);
  if (number.find_first_of(".e") == std::string::npos) number += ".0";
  return number;
}

std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string text = "{";
  for (const auto& [name, value] : members) {
    if (text.size() > 1) text += ',';
    text += json::quotedString(name) + ":" + value;
  }
  return text + "}";
}

std::string jsonArray(const std::vector<std::string>& items) {
  std::string text = "[";
  for (const std::string& item : items) {
    if (text.size() > 1) text += ',';
    text += item;
  }
  return text + "]";
}

}  // namespace quorvane::platform::management
