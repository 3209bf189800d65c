// Every attempt and every capture builds its own client and drops it before returning; nothing is kept
// between calls. The address is parsed before the part of each call whose failures are absorbed, so a
// malformed address is the one failure that reaches the caller.
#include "service/impl/RDFinderServiceImpl.hpp"

#include "platform/client/HttpClient.hpp"
#include "platform/http/HeldBytes.hpp"
#include "platform/text/Utf8.hpp"
#include "platform/uri/Uri.hpp"
#include "service/impl/CaptureReply.hpp"
#include "util/RDServicerParserUtil.hpp"

#include <new>
#include <stdexcept>
#include <utility>

namespace quorvane::service::impl {
namespace {

namespace client = platform::client;

// However wide the configured range, one scan tries at most this many ports.
constexpr int kMaxPortsPerScan = 22;

client::ClientOptions withTrust(client::ClientOptions options, client::TlsTrust trust) {
  options.trust = trust;
  return options;
}

model::RdServiceInfo notFound() {
  model::RdServiceInfo info;
  info.setMessage("Scan completed with no device found.");
  return info;
}

client::ClientRequest rdRequest(std::string method, std::string uri, std::string body) {
  return client::ClientRequest{
      std::move(method), std::move(uri), {{"Content-Type", "text/xml"}}, std::move(body)};
}

// The port wraps as a 32-bit signed value would, so a range ending at the top of the type stays bounded by
// the port count rather than overflowing.
std::int32_t nextPort(std::int32_t port) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(port) + 1u);
}

}  // namespace

RDFinderServiceImpl::RDFinderServiceImpl(client::ClientOptions clientTimings)
    : clientTimings_(clientTimings) {}

void RDFinderServiceImpl::setRdUnsecureBaseURL(std::string rdUnsecureBaseURL) {
  rdUnsecureBaseURL_ = std::move(rdUnsecureBaseURL);
}

void RDFinderServiceImpl::setInitialPortNumber(std::int32_t initialPortNumber) {
  initialPortNumber_ = initialPortNumber;
}

void RDFinderServiceImpl::setMaxPortNumber(std::int32_t maxPortNumber) { maxPortNumber_ = maxPortNumber; }

void RDFinderServiceImpl::setRdSecureBaseURL(std::string rdSecureBaseURL) {
  rdSecureBaseURL_ = std::move(rdSecureBaseURL);
}

void RDFinderServiceImpl::setMaxIteration(std::int32_t maxIteration) { maxIteration_ = maxIteration; }

model::RdServiceInfo RDFinderServiceImpl::scanRdServices() {
  std::int32_t port = initialPortNumber_;
  for (int count = 0; count < kMaxPortsPerScan && port <= maxPortNumber_; ++count, port = nextPort(port)) {
    if (auto found = attempt(rdSecureBaseURL_, port)) return std::move(*found);
    if (auto found = attempt(rdUnsecureBaseURL_, port)) return std::move(*found);
  }
  return notFound();
}

std::optional<model::RdServiceInfo> RDFinderServiceImpl::attempt(const std::string& baseUrl,
                                                                 std::int32_t port) const {
  const std::string target = baseUrl + ":" + std::to_string(port);
  platform::uri::parseUri(target);
  // Case-sensitive on purpose: "HTTPS://" is not taken as the RD service's own scheme, so it gets the
  // standard certificate checks.
  const bool rdServiceTls = baseUrl.starts_with("https");
  try {
    client::HttpClient httpClient = rdServiceTls ? insecureHttpsClient() : standardHttpClient();
    const client::ClientReply reply = httpClient.execute(rdRequest("RDSERVICE", target, ""));
    auto info =
        util::RDServicerParserUtil::parseRdServiceXml(platform::text::toValidUtf8(reply.body), baseUrl, port);
    if (!info || !info->isReady()) return std::nullopt;
    info->setMessage("Device is ready!");
    return info;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Refused, timed out, broken, refused by TLS or not a discovery document: the port is passed over.
    return std::nullopt;
  }
}

model::ForwardResult RDFinderServiceImpl::forwardCapture(const std::string& path, std::string body,
                                                         const std::string& /*contentType*/) {
  // The caller's content type is not passed on: RD services expect "text/xml" whatever the page sent.
  platform::uri::parseUri(path);
  try {
    client::HttpClient httpClient = insecureHttpClient();
    client::ClientReply reply = httpClient.execute(rdRequest("CAPTURE", path, std::move(body)));
    // The reply and its valid-UTF-8 form are held from here until the caller takes over the result.
    platform::http::HeldBytes held;
    if (!held.tryHold(reply.body.size() + platform::text::validUtf8Size(reply.body))) return captureFailure();
    return readCaptureReply(reply.status, platform::text::toValidUtf8(std::move(reply.body)));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return captureFailure();
  }
}

client::HttpClient RDFinderServiceImpl::insecureHttpsClient() const {
  return client::HttpClient(withTrust(clientTimings_, client::TlsTrust::TrustAll));
}

client::HttpClient RDFinderServiceImpl::insecureHttpClient() const { return insecureHttpsClient(); }

client::HttpClient RDFinderServiceImpl::standardHttpClient() const {
  return client::HttpClient(withTrust(clientTimings_, client::TlsTrust::Standard));
}

}  // namespace quorvane::service::impl
