// Fuzzes the XML properties reader: entries are valid UTF-8, and entries written back as a document with
// every other character as a character reference read back the same.
#include "FuzzCheck.hpp"
#include "platform/settings/SettingsErrors.hpp"
#include "platform/settings/SettingsFileForms.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::settings;

namespace {

std::string escaped(std::string_view text) {
  std::string out;
  const std::u32string codePoints = fuzz::codePoints(text).value();
  for (const char32_t cp : codePoints) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) {
      out += static_cast<char>(cp);
    } else {
      out += "&#" + std::to_string(static_cast<unsigned>(cp)) + ";";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<FileEntry> entries;
  try {
    entries = parseXmlPropertiesForm(fuzz::bytesOf(data, size), "fuzz.xml");
  } catch (const SettingsFileError&) {
    return 0;
  }
  std::string written = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<properties>\n";
  for (const FileEntry& entry : entries) {
    fuzz::require(fuzz::isValidUtf8(entry.key) && fuzz::isValidUtf8(entry.value), "entries are UTF-8");
    fuzz::require(entry.line >= 1, "an entry has its line");
    written += "<entry key=\"" + escaped(entry.key) + "\">" + escaped(entry.value) + "</entry>\n";
  }
  written += "</properties>\n";
  const std::vector<FileEntry> reread = parseXmlPropertiesForm(written, "written.xml");
  fuzz::require(reread.size() == entries.size(), "every written entry reads back");
  for (std::size_t i = 0; i < reread.size(); ++i) {
    fuzz::require(reread[i].key == entries[i].key && reread[i].value == entries[i].value,
                  "a written entry reads back as it was");
  }
  return 0;
}
