// Fuzzes the capture reply reading: any text gives either the fixed failure or the reply's own result with
// the whole text as body, and what follows a Resp that was read cannot change that result.
#include "FuzzCheck.hpp"
#include "service/impl/CaptureReply.hpp"

#include <cstddef>
#include <cstdint>

using namespace quorvane::service::impl;
using quorvane::model::ForwardResult;

namespace {

bool same(const ForwardResult& a, const ForwardResult& b) {
  return a.getStatus() == b.getStatus() && a.getErrorCode() == b.getErrorCode() &&
         a.getErrroInfo() == b.getErrroInfo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::bytesOf(data, size));
  const ForwardResult result = readCaptureReply(200, input);
  if (result.getStatus() != 200) {
    const ForwardResult failure = captureFailure();
    fuzz::require(same(result, failure) && result.getBody() == failure.getBody(),
                  "a failure is the fixed one");
    return 0;
  }
  fuzz::require(result.getBody() == input, "a reply result carries the whole reply");
  fuzz::require(same(readCaptureReply(200, input + "<&\x01</"), result), "text after the Resp is not read");
  return 0;
}
