// Ordered header storage; the lists are short, so a linear search is the fastest lookup.
#include "platform/http/Headers.hpp"

#include <algorithm>

namespace quorvane::platform::http {

void Headers::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  const auto matches = [&](const Field& field) { return text::equalsIgnoreCase(field.first, name); };
  const auto first = std::find_if(fields_.begin(), fields_.end(), matches);
  if (first == fields_.end()) return add(std::move(name), std::move(value));
  fields_.erase(std::remove_if(first + 1, fields_.end(), matches), fields_.end());
  // `first` stays valid: only fields after it were erased.
  *first = {std::move(name), std::move(value)};
}

void Headers::remove(std::string_view name) {
  std::erase_if(fields_, [name](const Field& field) { return text::equalsIgnoreCase(field.first, name); });
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const Field& field : fields_) {
    if (text::equalsIgnoreCase(field.first, name)) return field.second;
  }
  return std::nullopt;
}

std::vector<std::string_view> Headers::getAll(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const Field& field : fields_) {
    if (text::equalsIgnoreCase(field.first, name)) values.push_back(field.second);
  }
  return values;
}

std::optional<std::string> Headers::getJoined(std::string_view name) const {
  const std::vector<std::string_view> values = getAll(name);
  if (values.empty()) return std::nullopt;
  std::string joined(values.front());
  for (auto value = values.begin() + 1; value != values.end(); ++value) joined.append(", ").append(*value);
  return joined;
}

}  // namespace quorvane::platform::http
