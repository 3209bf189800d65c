// The two command-line sources of settings: "-D" arguments (taken off before the entry point runs) and
// "--" options.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::platform::settings {

// Settings given as "-Dkey=value", by key.
using SystemProperties = std::map<std::string, std::string>;

// Removes every argument that begins with "-D" and holds "=" (wherever it stands, also after "--"); the text
// between "-D" and the first "=" is the key, the rest the value, a later value for the same key winning.
// An argument "-D..." without "=" stays. Returns the remaining arguments in their order and the properties.
std::pair<std::vector<std::string>, SystemProperties> takeSystemProperties(std::vector<std::string> args);

struct CommandLineOption {
  // The values of every option for the key joined by "," in the order given; an option without "=" adds the
  // empty text ("--a --a=1" gives ",1").
  std::string value;
  // The arguments that gave the key, whole, in order (for the origin of the value).
  std::vector<std::string> arguments;
};

struct CommandLine {
  std::map<std::string, CommandLineOption, std::less<>> options;
  // Arguments that are no option (also every argument after "--"); the service ignores them.
  std::vector<std::string> ordinaryArguments;
};

// Reads the arguments left after takeSystemProperties: an argument beginning with "--" is an option, split at
// its first "=" into key and value ("--key" alone: the empty text); the argument "--" ends the options.
// Throws InvalidArgumentSyntax for an option with an empty key (an argument beginning with "--=").
CommandLine parseCommandLine(const std::vector<std::string>& args);

}  // namespace quorvane::platform::settings
