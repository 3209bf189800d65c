// Whole-number settings: the 32-bit signed reading of a setting value.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane::platform::settings {

// `value` with every blank removed (space, tab, line breaks, vertical tab, form feed and the separators
// U+001C to U+001F), then either an optional "+" or "-" and decimal digits ("010" is ten), or an optional
// "-", a prefix "0x", "0X" or "#" and hexadecimal digits. The number must fit in 32 bits signed
// ("-0x80000000" does, "0x80000000" does not). Throws ConversionError naming the value as given and the type
// 'int32'.
int32_t parseInt32(std::string_view value);

}  // namespace quorvane::platform::settings
