// One element of a parsed XML document: its name as written and its attributes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::util {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::size_t descendantCount = 0;

  std::optional<std::string_view> attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes) {
      if (key == attributeName) return value;
    }
    return std::nullopt;
  }

  // Every element below this one, at any depth, in document order. An XmlDocument keeps its elements in
  // document order in one array, so they are the ones that follow this element there.
  std::span<const XmlElement> descendants() const { return {this + 1, descendantCount}; }
};

}  // namespace quorvane::util
