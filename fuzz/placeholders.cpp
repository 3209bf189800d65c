// Fuzzes the placeholder resolver. The input's first line is the text; each further line "key=value" is a
// setting. Text without "${" stays as it is; any other ends in a text or a placeholder error.
#include "platform/settings/Placeholders.hpp"

#include "FuzzCheck.hpp"
#include "platform/settings/SettingsErrors.hpp"

#include <cstddef>
#include <cstdint>
#include <map>

using namespace quorvane::platform::settings;

namespace {

// Every reference expands its setting anew, so a few lines can stand for a text exponential in their number,
// as with any recursive expansion; a budget of lookups keeps each input quick.
constexpr int kLookupBudget = 1000;
struct OverBudget {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::bytesOf(data, size);
  const std::string_view text = input.substr(0, input.find('\n'));
  std::map<std::string, std::string, std::less<>> settings;
  while (input.find('\n') != std::string_view::npos) {
    input.remove_prefix(input.find('\n') + 1);
    const std::string_view line = input.substr(0, input.find('\n'));
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) settings.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  int lookups = 0;
  const RawLookup lookup = [&](std::string_view key) -> std::optional<std::string> {
    if (++lookups > kLookupBudget) throw OverBudget{};
    const auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return found->second;
  };
  try {
    const std::string resolved = resolvePlaceholders(text, lookup);
    fuzz::require(text.find("${") != std::string_view::npos || resolved == text, "plain text stays as it is");
  } catch (const PlaceholderError&) {
    fuzz::require(text.find("${") != std::string_view::npos, "only a placeholder fails");
  } catch (const OverBudget&) {
  }
  return 0;
}
