// Fuzzes the undoing of content codings: a decoded body loses its length field and stops only at a coding it
// does not know; an undecoded one stays as it was.
#include "FuzzCheck.hpp"
#include "platform/client/ContentDecoding.hpp"
#include "platform/client/HttpClient.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::platform::client;

namespace {

std::string lastCoding(const std::string& value) {
  const std::size_t comma = value.rfind(',');
  std::string coding = value.substr(comma == std::string::npos ? 0 : comma + 1);
  coding.erase(0, coding.find_first_not_of(" \t"));
  coding.erase(coding.find_last_not_of(" \t") + 1);
  for (char& c : coding) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return coding;
}

}  // namespace

// The input's first line is the Content-Encoding value, the rest the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::bytesOf(data, size);
  const std::size_t split = std::min(input.find('\n'), input.size());
  ClientReply reply{200,
                    {{"Content-Encoding", std::string(input.substr(0, split))}, {"Content-Length", "1"}},
                    std::string(input.substr(std::min(split + 1, input.size())))};
  const std::string body = reply.body;
  try {
    ReplyMemory memory;
    decodeContent(reply, memory);
  } catch (const ClientError&) {
    return 0;
  }
  fuzz::require(reply.body.size() <= kMaxDecodedBodyBytes, "a decoded body stays within the limit");
  if (reply.headers.get("Content-Length")) {
    fuzz::require(reply.body == body && reply.headers.size() == 2, "an undecoded reply stays as it was");
    return 0;
  }
  const std::vector<std::string_view> codings = reply.headers.getAll("Content-Encoding");
  fuzz::require(codings.size() <= 1, "the codings left are in one field");
  if (codings.empty()) return 0;
  const std::string last = lastCoding(std::string(codings.front()));
  fuzz::require(last != "gzip" && last != "x-gzip" && last != "deflate" && last != "identity",
                "decoding stops only at an unknown coding");
  return 0;
}
