// The RD service finder: scans the loopback ports over HTTPS and HTTP, and forwards captures.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "service/RDFinderService.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::service::impl {

// Settings are set once at start-up and only read afterwards, so concurrent calls need no lock.
class RDFinderServiceImpl : public RDFinderService {
 public:
  RDFinderServiceImpl() = default;
  // The connect, read and re-send waits of every client the finder builds; their trust is chosen per client.
  explicit RDFinderServiceImpl(platform::client::ClientOptions clientTimings);

  // In the order the component registry sets them.
  void setRdUnsecureBaseURL(std::string rdUnsecureBaseURL);
  void setInitialPortNumber(std::int32_t initialPortNumber);
  void setMaxPortNumber(std::int32_t maxPortNumber);
  void setRdSecureBaseURL(std::string rdSecureBaseURL);
  void setMaxIteration(std::int32_t maxIteration);

  model::RdServiceInfo scanRdServices() override;
  model::ForwardResult forwardCapture(const std::string& path, std::string body,
                                      const std::string& contentType) override;

 private:
  // Any certificate and any host name; the scan uses it for "https" base URLs.
  platform::client::HttpClient insecureHttpsClient() const;
  // Built exactly like insecureHttpsClient; every capture goes through it.
  platform::client::HttpClient insecureHttpClient() const;
  // The default trust store and host-name check; the scan uses it for every other base URL.
  platform::client::HttpClient standardHttpClient() const;

  std::optional<model::RdServiceInfo> attempt(const std::string& baseUrl, std::int32_t port) const;

  platform::client::ClientOptions clientTimings_;
  std::string rdUnsecureBaseURL_;
  std::int32_t initialPortNumber_ = 0;
  std::int32_t maxPortNumber_ = 0;
  std::string rdSecureBaseURL_;
  // Required at start-up; nothing reads it.
  std::int32_t maxIteration_ = 0;
};

}  // namespace quorvane::service::impl
