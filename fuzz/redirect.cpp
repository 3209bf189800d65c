// Fuzzes the following of a redirect's "Location": a hop it gives goes to an http or https host and port
// with a request target that fits a request line, and a location met again on the same trail fails.
#include "FuzzCheck.hpp"
#include "platform/client/HttpClient.hpp"
#include "platform/client/RedirectTrail.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

using namespace quorvane::platform::client;

namespace {

Hop capture(std::string method) {
  ClientRequest request{
      std::move(method), "https://127.0.0.1:11100/rd/capture", {{"Content-Length", "4"}}, "body"};
  Target target = makeTarget(quorvane::platform::uri::parseUri(request.uri));
  return {std::move(request), std::move(target)};
}

bool fitsRequestLine(std::string_view text) {
  return text.starts_with('/') && std::none_of(text.begin(), text.end(), [](char c) {
           return static_cast<unsigned char>(c) <= ' ' || c == '\x7F';
         });
}

}  // namespace

// The input's last bytes choose the status and the method; the rest is the location.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int status = input.PickValueInArray({301, 302, 303, 307, 308, 200});
  const Hop from = capture(input.PickValueInArray({"GET", "POST", "RDSERVICE"}));
  const ClientReply reply{status, {{"Location", input.ConsumeRemainingBytesAsString()}}, ""};
  RedirectTrail trail;
  std::optional<Hop> hop;
  try {
    hop = trail.follow(from, reply);
  } catch (const ClientError&) {
    return 0;
  }
  if (!hop) {
    fuzz::require(status == 200, "every redirect status with a location leads on");
    return 0;
  }
  const Target& target = hop->target;
  fuzz::require(!target.host.empty() && target.port > 0, "a hop goes to a host and port");
  fuzz::require(fitsRequestLine(target.requestTarget), "the request target fits a request line");
  fuzz::require(fitsRequestLine("/" + target.hostHeader), "the Host value fits a header line");
  fuzz::require(hop->request.uri == quorvane::platform::uri::toString(target.uri),
                "the hop asks for its URI");
  try {
    trail.follow(from, reply);
    fuzz::require(false, "a location met again fails");
  } catch (const ClientError&) {
  }
  return 0;
}
