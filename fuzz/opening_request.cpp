// Fuzzes the check of a WebSocket opening request: it never crashes, and a request it admits has a GET
// request line of HTTP/1.1 and a key without surrounding blanks.
#include "FuzzCheck.hpp"
#include "platform/websocket/OpeningRequest.hpp"

#include <cctype>
#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::websocket;

namespace {

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head = fuzz::bytesOf(data, size);
  const std::optional<OpeningRequest> request = readOpeningRequest(head);
  if (!request) return 0;
  const std::string line = lowered(head.substr(0, head.find("\r\n")));
  fuzz::require(line.starts_with("get ") && line.ends_with(" http/1.1"), "a GET request line of HTTP/1.1");
  fuzz::require(!request->key.empty(), "a key");
  fuzz::require(request->key.front() != ' ' && request->key.back() != ' ', "the key is trimmed");
  return 0;
}
