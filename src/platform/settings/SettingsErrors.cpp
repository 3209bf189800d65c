#include "platform/settings/SettingsErrors.hpp"

namespace quorvane::platform::settings {

InvalidArgumentSyntax::InvalidArgumentSyntax(const std::string& argument)
    : std::runtime_error("Invalid argument syntax: " + argument) {}

ConversionError::ConversionError(const std::string& value, const std::string& type, const std::string& reason)
    : std::runtime_error("Failed to convert value \"" + value + "\" to type '" + type + "': " + reason),
      value_(value),
      type_(type),
      reason_(reason) {}

}  // namespace quorvane::platform::settings
