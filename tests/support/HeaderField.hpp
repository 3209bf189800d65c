// One HTTP header line as it stands on the wire: name in its original case, value unchanged.
#pragma once

#include <string>

namespace quorvane::testsupport {

struct HeaderField {
  std::string name;
  std::string value;

  bool operator==(const HeaderField&) const = default;
};

}  // namespace quorvane::testsupport
