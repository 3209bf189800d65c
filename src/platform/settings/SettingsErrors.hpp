// The failures of the settings facility, each a type of its own so that start-up can tell them apart.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvane::platform::settings {

// An option with an empty key ("--=value"): "Invalid argument syntax: " + the whole argument.
class InvalidArgumentSyntax : public std::runtime_error {
 public:
  explicit InvalidArgumentSyntax(const std::string& argument);
};

// A placeholder that names no setting: "Could not resolve placeholder 'KEY' in value \"TEXT\"", TEXT being
// the text that holds the placeholder. Also a placeholder that refers back to itself, directly or through
// others: "Circular placeholder reference 'KEY' in property definitions".
class PlaceholderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that does not convert to the type a reader asks for.
// what(): "Failed to convert value \"VALUE\" to type 'TYPE': REASON"; reason() alone for a report's "Reason:"
// line.
class ConversionError : public std::runtime_error {
 public:
  ConversionError(const std::string& value, const std::string& type, const std::string& reason);

  const std::string& value() const { return value_; }
  const std::string& type() const { return type_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string value_;
  std::string type_;
  std::string reason_;
};

// A settings file that exists but cannot be read or is not well-formed in its form; names the file.
class SettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quorvane::platform::settings
