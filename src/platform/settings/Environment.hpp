// The environment as a settings source: how a key is written as a variable name and back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::settings {

// Variables by name. The service passes processEnvironment(), tests a fixed map.
using Environment = std::map<std::string, std::string>;

// The variables of this process.
Environment processEnvironment();

enum class HyphenForm { Dropped, Underscore };

// The variable name of `key`: upper case, "." as "_", a list index as a word of its own ("[0]" as "_0"), and
// each
// "-" dropped (BRIDGE_RDSERVICE_INITIALPORT, BRIDGE_ALLOWEDORIGINS_0) or written as "_"
// (BRIDGE_RD_SERVICE_INITIALPORT). A lookup tries the dropped form first and the other only when the first
// names no variable.
std::string environmentName(std::string_view key, HyphenForm form);

// The key a variable stands for, for listing keys by prefix: the name in lower case with each "_" as "." and
// each word of digits as a list index (LOGGING_LEVEL_GOV_MERIDANE_RD is logging.level.gov.meridane.rd,
// FOO_BAR_0 is foo.bar[0]). A dropped hyphen cannot be told from the name, and one written as "_" reads as
// "." (a variable meant for "a.b-c" lists as "a.b.c"); the lookup of the listed key finds the same variable
// again. Names that are not upper-case letters and digits in words joined by single "_", or whose first word
// is digits, stand for no key.
std::optional<std::string> keyForEnvironmentName(std::string_view name);

}  // namespace quorvane::platform::settings
