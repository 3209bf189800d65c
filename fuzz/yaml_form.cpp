// Fuzzes the YAML settings reader: malformed text fails with the settings file error and no other, and every
// entry has a position.
#include "FuzzCheck.hpp"
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const FileEntry& entry : parseYamlForm(fuzz::bytesOf(data, size), "fuzz.yaml")) {
      fuzz::require(entry.line >= 1 && entry.column >= 1, "an entry has its line and column");
    }
  } catch (const SettingsFileError&) {
  }
  return 0;
}
