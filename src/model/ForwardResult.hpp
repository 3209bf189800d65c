// The outcome of one forwarded capture, as the bridges turn it into their replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quorvane::model {

// Immutable once built. `errroInfo` (spelled so by the system) may be absent, which is not the empty text.
class ForwardResult {
 public:
  ForwardResult(std::int32_t status, std::int32_t errorCode, std::optional<std::string> errroInfo,
                std::string body)
      : status_(status), errorCode_(errorCode), errroInfo_(std::move(errroInfo)), body_(std::move(body)) {}

  std::int32_t getStatus() const noexcept { return status_; }
  std::int32_t getErrorCode() const noexcept { return errorCode_; }
  const std::optional<std::string>& getErrroInfo() const noexcept { return errroInfo_; }
  const std::string& getBody() const noexcept { return body_; }
  // Moves the body out of a result that is done with.
  std::string takeBody() && noexcept { return std::move(body_); }

 private:
  std::int32_t status_;
  std::int32_t errorCode_;
  std::optional<std::string> errroInfo_;
  std::string body_;
};

}  // namespace quorvane::model
