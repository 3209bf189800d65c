// Fuzzes the request-target decoding: a target it takes gives a UTF-8 path from the root and the query as
// written; a plain origin-form target gives its own path back.
#include "FuzzCheck.hpp"
#include "platform/http/BeastMessages.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target = fuzz::bytesOf(data, size);
  const std::optional<RequestTarget> parsed = parseRequestTarget(target);
  if (!parsed) return 0;
  fuzz::require(parsed->path.starts_with('/') && fuzz::isValidUtf8(parsed->path), "the path is UTF-8 from /");
  const std::size_t question = target.find('?');
  fuzz::require(parsed->query == (question == std::string_view::npos ? "" : target.substr(question + 1)),
                "the query is the text after the first ?");
  const std::string_view rawPath = target.substr(0, question);
  if (target.starts_with('/') && rawPath.find('%') == std::string_view::npos && fuzz::isValidUtf8(rawPath)) {
    fuzz::require(parsed->path == rawPath, "a path without escapes is taken as it is");
  }
  return 0;
}
