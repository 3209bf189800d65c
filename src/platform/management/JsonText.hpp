// Pieces of JSON text that the management answers are built from.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvane::platform::management {

// A number as JSON: the shortest text that reads back as `value`, with ".0" on a whole number, as a
// floating-point value; "NaN" and the infinities, which JSON has no number for, as strings.
std::string jsonNumber(double value);

// An object of `members`, each a name and a JSON text, in the order given.
std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members);

// `items` (JSON texts) in brackets, separated by commas.
std::string jsonArray(const std::vector<std::string>& items);

}  // namespace quorvane::platform::management
