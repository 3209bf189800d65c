#include "platform/core/ServerPort.hpp"

#include "platform/settings/Int32.hpp"
#include "platform/settings/SettingsErrors.hpp"

namespace quorvane::platform::core {
namespace {

constexpr const char* kKey = "server.port";

[[noreturn]] void refuse(const settings::Settings& settings, const std::string& value,
                         const std::string& reason) {
  const std::string origin = settings.origin(kKey).value_or("unknown");
  throw InvalidServerPort("Failed to bind properties under '" + std::string(kKey) + "' to int32: " + reason,
                          invalidPortReport(kKey, value, origin, reason));
}

}  // namespace

std::uint16_t serverPort(const settings::Settings& settings) {
  const std::optional<std::string> value = settings.get(kKey);
  if (!value) return kDefaultServerPort;
  int32_t port = 0;
  try {
    port = settings::parseInt32(*value);
  } catch (const settings::ConversionError& failure) {
    refuse(settings, *value, failure.reason());
  }
  if (port < 0 || port > 65535) refuse(settings, *value, "the port must be between 0 and 65535");
  return static_cast<std::uint16_t>(port);
}

}  // namespace quorvane::platform::core
