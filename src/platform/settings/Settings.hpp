// The one flat set of settings of the service, resolved once at start-up from its seven sources.
#pragma once

#include "platform/settings/CommandLine.hpp"
#include "platform/settings/Environment.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::platform::settings {

// What the settings are built from.
struct Sources {
  // The arguments after takeSystemProperties; the "--" options among them are the highest source.
  std::vector<std::string> args;
  // The "-D" arguments.
  SystemProperties systemProperties;
  // processEnvironment() in the service, a fixed map in tests.
  Environment environment;
  // The settings files are read below this directory: config/*/, config/ and the directory itself.
  std::filesystem::path workingDirectory;
  // The text of the built-in application.properties (embedded into the program), the lowest source.
  std::string builtInProperties;
};

// Precedence, highest first: "--" options, "-D" arguments, environment variables, the files of each immediate
// subdirectory of ./config (a later full path first; names beginning with ".." skipped), ./config, the
// working directory, the built-in file. Each file location may hold application.properties, application.xml,
// application.yml and application.yaml, taking precedence in that order; each file is a source of its own,
// which matters for lists (getList). A missing file or directory is no error.
//
// A key is looked up in the environment in its environment form (environmentName: HyphenForm::Dropped, then
// HyphenForm::Underscore when no variable has the first name). Keys in files, options and "-D" arguments are
// matched exactly as written.
//
// A Settings is immutable and cheap to copy; it may be read from any thread.
class Settings {
 public:
  // Parses the command line first, so an invalid option fails before any file is read.
  // Throws InvalidArgumentSyntax for an option with an empty key, SettingsFileError for a settings file that
  // exists but cannot be read or is malformed.
  static Settings load(const Sources& sources);

  // The value of `key` from the source of highest precedence that holds it, with its placeholders replaced.
  // Throws PlaceholderError for a placeholder inside the value that cannot be resolved, or a cycle.
  std::optional<std::string> get(std::string_view key) const;

  // get(key) read by parseInt32; throws ConversionError for a value that is no 32-bit whole number.
  std::optional<int32_t> getInt32(std::string_view key) const;

  // `text` with its "${key}" placeholders replaced (rules in Placeholders.hpp). Throws PlaceholderError, for
  // a missing key with the message "Could not resolve placeholder 'KEY' in value \"TEXT\"".
  std::string resolveRequiredPlaceholders(std::string_view text) const;

  // Where the value get(key) returns was written, for a failure report's "Origin:" line:
  //   command line argument '--server.port=abc'
  //   command line arguments '--server.port=1', '--server.port=2'   (a key given twice)
  //   system property 'server.port'
  //   environment variable 'SERVER_PORT'
  //   file [./config/b/application.properties] - line 3
  //   file [./application.yml] - line 2, column 9
  //   built-in resource [application.properties] - line 7
  std::optional<std::string> origin(std::string_view key) const;

  // The list setting `key`: the source of highest precedence that holds the bare key or any element `key[i]`
  // supplies the whole list. The bare key, when the source holds it, wins over elements in that source; its
  // value is split at "," with each element trimmed of blanks (the empty value is the empty list). Elements
  // come in the order of their indexes (gaps are closed up). Each element, or the bare value, has its
  // placeholders replaced. In the environment the elements are KEY_0, KEY_1, ... and the bare key KEY (KEY
  // the environment form of `key`, the Dropped form preferred per index). Throws PlaceholderError as get
  // does.
  std::optional<std::vector<std::string>> getList(std::string_view key) const;

  // Every key that begins with `prefix` in any source, in key order, each with the value get(key) gives. Keys
  // in the environment are found through keyForEnvironmentName: LOGGING_LEVEL_GOV_MERIDANE_RD lists as
  // logging.level.gov.meridane.rd (a variable also overrides, through the ordinary lookup, a key of a lower
  // source that has the same environment form). Throws PlaceholderError as get does.
  std::vector<std::pair<std::string, std::string>> withPrefix(std::string_view prefix) const;

 private:
  struct Impl;

  explicit Settings(std::shared_ptr<const Impl> impl);

  std::shared_ptr<const Impl> impl_;
};

}  // namespace quorvane::platform::settings
