// The browser origins admitted to cross-origin requests, and the one rule that admits an "Origin" value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform::http {

// Read-only once built, so shared by every worker without a lock. Each entry is an exact origin; "*" is
// no wildcard.
class AllowedOrigins {
 public:
  explicit AllowedOrigins(std::vector<std::string> origins);

  // True when `origin`, with one trailing "/" removed, equals an entry (compared the same way) without
  // regard to letter case. An empty list admits nothing.
  bool admits(std::string_view origin) const;

 private:
  std::vector<std::string> origins_;
};

}  // namespace quorvane::platform::http
