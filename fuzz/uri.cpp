// Fuzzes the URI reference check and resolution: an error points inside the text it names, a parsed
// reference rebuilds to the very text it came from, and a resolved target is itself a reference that does.
#include "platform/uri/Uri.hpp"

#include "FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace quorvane::platform::uri;

namespace {

void requireWithin(const UriSyntaxError& error) {
  fuzz::require(error.index() >= -1 && error.index() <= static_cast<std::ptrdiff_t>(error.input().size()),
                "an error's index lies within the text it names");
}

std::optional<Uri> parsed(std::string_view text) {
  try {
    Uri uri = parseUri(text);
    fuzz::require(uri.text == text && toString(uri) == text, "a parsed reference rebuilds to its text");
    fuzz::require(!uri.serverAuthority || uri.authority, "a server authority is an authority");
    fuzz::require(uri.serverAuthority || (!uri.userInfo && !uri.host && uri.port == -1),
                  "only a server authority has user info, host or port");
    fuzz::require(uri.port >= -1, "a port is -1 or a number");
    return uri;
  } catch (const UriSyntaxError& error) {
    fuzz::require(error.input() == text, "an error names the text that was checked");
    requireWithin(error);
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::bytesOf(data, size);
  // No URI holds a line break, so the first one splits the input into a base and a reference.
  const std::size_t split = input.find('\n');
  const std::optional<Uri> base = parsed(input.substr(0, split));
  if (split == std::string_view::npos) return 0;
  const std::optional<Uri> reference = parsed(input.substr(split + 1));
  if (!base || !reference) return 0;
  try {
    const Uri target = resolve(*base, *reference);
    fuzz::require(parsed(toString(target)).has_value(), "a resolved target parses");
    fuzz::require(target.fragment == reference->fragment, "the target keeps the reference's fragment");
    // Only an absolute base is a base by RFC 3986; against a relative one, a merged path's first segment
    // may read as a scheme.
    fuzz::require(!base->scheme || target.scheme == (reference->scheme ? reference->scheme : base->scheme),
                  "the target has the reference's scheme, else the base's");
  } catch (const UriSyntaxError& error) {
    requireWithin(error);
  }
  return 0;
}
