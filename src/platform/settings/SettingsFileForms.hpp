// Readers of the three forms of a settings file: properties text, XML properties and YAML. Each gives the
// settings in the order written; a later entry for the same key overrides an earlier one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::settings {

struct FileEntry {
  std::string key;
  std::string value;  // UTF-8
  int line = 0;       // from 1, where the entry begins
  int column = 0;     // from 1 where the form tells it (YAML: the value's column), else 0
};

// Properties text, by the usual properties-file rules: the bytes read as ISO-8859-1; comment lines begin
// (after blanks) with "#" or "!"; key and value separated by "=", ":" or blanks (blanks around the separator
// dropped, trailing blanks of the value kept); a backslash escapes the next character (\t \n \r \f as those
// controls),
// "\uXXXX" gives that UTF-16 unit (a surrogate pair written as two escapes gives its one character, a lone
// surrogate U+FFFD); a line ending in an odd number of backslashes continues on the next line without that
// line's leading blanks. Throws SettingsFileError naming `description` for a malformed \u escape.
std::vector<FileEntry> parsePropertiesForm(std::string_view bytes, std::string_view description);

// The XML properties form: root `properties`, an optional `comment`, then `entry key="..."` elements whose
// text is the value. A document type declaration is allowed, not required; only the document's own internal
// entities are expanded, nothing external is loaded. Throws SettingsFileError naming `description` for a
// document that is not well-formed or holds other elements.
std::vector<FileEntry> parseXmlPropertiesForm(std::string_view bytes, std::string_view description);

// YAML: nested mappings give the key path joined by ".", sequences give `key[i]`; a null value is the empty
// text; every document of a multi-document stream is read, a later one overriding. Scalars keep their text as
// written (no conversion of booleans or numbers). Throws SettingsFileError naming `description` for malformed
// YAML, a key that is not a scalar, or a document that is not a mapping.
std::vector<FileEntry> parseYamlForm(std::string_view bytes, std::string_view description);

}  // namespace quorvane::platform::settings
