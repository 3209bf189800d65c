// Requests built in memory, for the web layer's parts that decide from headers alone.
#pragma once

#include "platform/http/Request.hpp"

#include <string>
#include <utility>
#include <vector>

namespace quorvane::platform::http::testing {

inline Request requestWith(std::vector<std::pair<std::string, std::string>> fields, std::string path = "/x",
                           std::string method = "GET") {
  Headers headers;
  for (auto& [name, value] : fields) headers.add(std::move(name), std::move(value));
  return Request(std::move(method), path, path, "", std::move(headers), "");
}

}  // namespace quorvane::platform::http::testing
