// A whole XML document read into its elements, with namespace processing off: names keep their prefixes.
#pragma once

#include "util/XmlElement.hpp"

#include <string_view>
#include <vector>

namespace quorvane::util {

class XmlDocument {
 public:
  // Throws std::runtime_error with the parser's message when `text` is not a well-formed document.
  static XmlDocument parse(std::string_view text);

  // Every element in document order; the root comes first.
  const std::vector<XmlElement>& elements() const noexcept { return elements_; }

 private:
  std::vector<XmlElement> elements_;
};

}  // namespace quorvane::util
