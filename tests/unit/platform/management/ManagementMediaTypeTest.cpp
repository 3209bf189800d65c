// Which JSON type a management answer is written as, for the Accept headers clients send.
#include "platform/management/ManagementMediaType.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::management {
namespace {

// Runs Accept headers through managementContentType by way of a small GET request and compares the
// chosen type, where nullopt means that nothing on offer is acceptable.
constexpr std::string_view kV3 = kManagementV3Json;
constexpr std::string_view kV2 = kManagementV2Json;

// nullopt leaves the header out altogether, while "" adds an empty one; both must lead to version
// 3.
http::Request requestAccepting(std::optional<std::string> accept) {
  http::Headers headers;
  if (accept) headers.add("Accept", *accept);
  return http::Request("GET", "/actuator", "/actuator", "", std::move(headers), "");
}

TEST(ManagementMediaType, AnyTypeGetsVersion3AndAClientMayAskForVersion2OrPlainJson) {
  const std::pair<std::optional<std::string>, std::optional<std::string_view>> cases[] = {
      {std::nullopt, kV3},
      {"", kV3},
      {"*/*", kV3},
      {"application/*", kV3},
      {"application/*+json", kV3},
      {"application/*+xml", std::nullopt},
      {"application/json", "application/json"},
      {"APPLICATION/JSON", "application/json"},
      {"application/vnd.talvessa.management.v2+json", kV2},
      {"application/vnd.talvessa.management.v3+json", kV3},
      {"application/json, application/vnd.talvessa.management.v2+json", "application/json"},
      {"application/json;q=0.5, application/vnd.talvessa.management.v2+json", kV2},
      {"text/html, */*;q=0.1", kV3},
      {"*/*, application/vnd.talvessa.management.v3+json;q=0", kV2},
      {"text/html", std::nullopt},
      {"text/plain, application/xml", std::nullopt},
      {"application/json;q=0", std::nullopt},
      {"not a media type", std::nullopt},
  };
  for (const auto& [accept, type] : cases) {
    SCOPED_TRACE(accept.value_or("no Accept"));
    EXPECT_EQ(managementContentType(requestAccepting(accept)), type);
  }
}

}  // namespace
}  // namespace quorvane::platform::management
