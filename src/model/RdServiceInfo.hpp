// The outcome of one discovery scan: whether a ready RD service was found, and where its interfaces are.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quorvane::model {

// A new record is not ready and has every text absent; absent is distinct from the empty text.
class RdServiceInfo {
 public:
  bool isReady() const noexcept { return isReady_; }
  void setReady(bool ready) noexcept { isReady_ = ready; }

  const std::optional<std::string>& getMessage() const noexcept { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }

  const std::optional<std::string>& getDevicePath() const noexcept { return devicePath_; }
  void setDevicePath(std::string devicePath) { devicePath_ = std::move(devicePath); }

  const std::optional<std::string>& getCapturePath() const noexcept { return capturePath_; }
  void setCapturePath(std::string capturePath) { capturePath_ = std::move(capturePath); }

  const std::optional<std::string>& getBaseUrl() const noexcept { return baseUrl_; }
  void setBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }

 private:
  bool isReady_ = false;
  std::optional<std::string> message_;
  std::optional<std::string> devicePath_;
  std::optional<std::string> capturePath_;
  std::optional<std::string> baseUrl_;
};

}  // namespace quorvane::model
