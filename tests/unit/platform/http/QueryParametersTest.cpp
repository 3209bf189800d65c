// Values of a repeated query parameter, decoded as forms and links encode them.
#include "platform/http/QueryParameters.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::http {
namespace {

TEST(QueryParameters, EveryValueOfTheNameInOrderDecoded) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"", {}},
      {"tag=uri:/a", {"uri:/a"}},
      {"tag=method:GET&other=1&tag=uri%3A%2Fbridge%2Fhealth", {"method:GET", "uri:/bridge/health"}},
      {"tag=a+b&tag=", {"a b", ""}},
      {"tag&&tag=x", {"", "x"}},
      {"t%61g=x", {"x"}},
      {"tags=x&tagx=y", {}},
      {"tag=100%&tag=%zz&tag=%4", {"100%", "%zz", "%4"}},
      {"tag=%FF", {"\xEF\xBF\xBD"}},
  };
  for (const auto& [query, values] : cases) EXPECT_EQ(queryValues(query, "tag"), values) << query;
}

}  // namespace
}  // namespace quorvane::platform::http
