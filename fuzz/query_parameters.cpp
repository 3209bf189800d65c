// Fuzzes the query decoding of management requests: every value comes out as UTF-8, there is at most one per
// parameter, and a query without escapes or "+" gives its "tag" values back as written.
#include "FuzzCheck.hpp"
#include "platform/http/QueryParameters.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query = fuzz::bytesOf(data, size);
  const std::vector<std::string> values = queryValues(query, "tag");
  fuzz::require(values.size() <= static_cast<std::size_t>(std::count(query.begin(), query.end(), '&')) + 1,
                "at most one value per parameter");
  for (const std::string& value : values) fuzz::require(fuzz::isValidUtf8(value), "values are UTF-8");
  if (query.find_first_of("%+") != std::string_view::npos || !fuzz::isValidUtf8(query)) return 0;
  std::vector<std::string> written;
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view parameter = query.substr(start, end - start);
    start = end + 1;
    if (parameter == "tag") written.emplace_back();
    if (parameter.starts_with("tag=")) written.emplace_back(parameter.substr(4));
  }
  fuzz::require(values == written, "a query without escapes is taken as written");
  return 0;
}
