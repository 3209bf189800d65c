// Fuzzes the properties text reader: entries are valid UTF-8 in line order, and entries written back with
// every other character as a \u escape read back the same.
#include "FuzzCheck.hpp"
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace quorvane::platform::settings;

namespace {

void appendUnit(std::string& out, char32_t unit) {
  char escape[7];
  std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
  out += escape;
}

// Letters and digits as they are, everything else as UTF-16 escapes, so no byte is left to the reader's
// rules.
std::string escaped(std::string_view text) {
  std::string out;
  const std::u32string codePoints = fuzz::codePoints(text).value();
  for (const char32_t cp : codePoints) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      appendUnit(out, cp);
    } else {
      appendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
      appendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<FileEntry> entries;
  try {
    entries = parsePropertiesForm(fuzz::bytesOf(data, size), "fuzz.properties");
  } catch (const SettingsFileError&) {
    return 0;
  }
  std::string written;
  int line = 1;
  for (const FileEntry& entry : entries) {
    fuzz::require(fuzz::isValidUtf8(entry.key) && fuzz::isValidUtf8(entry.value), "entries are UTF-8");
    fuzz::require(entry.line >= line && entry.column == 0, "entries come in line order, without column");
    line = entry.line;
    written += escaped(entry.key) + "=" + escaped(entry.value) + "\n";
  }
  const std::vector<FileEntry> reread = parsePropertiesForm(written, "written.properties");
  fuzz::require(reread.size() == entries.size(), "every written entry reads back");
  for (std::size_t i = 0; i < reread.size(); ++i) {
    fuzz::require(reread[i].key == entries[i].key && reread[i].value == entries[i].value,
                  "a written entry reads back as it was");
  }
  return 0;
}
