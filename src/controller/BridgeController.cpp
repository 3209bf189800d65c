// The capture reads the whole body before it scans, so a page's request is consumed even when no RD
// service is found.
#include "controller/BridgeController.hpp"

#include "platform/http/AcceptHeader.hpp"
#include "platform/http/HttpStatusText.hpp"
#include "platform/http/Router.hpp"
#include "platform/text/Utf8.hpp"

#include <stdexcept>

namespace quorvane::controller {
namespace {

namespace http = platform::http;

constexpr const char* kPrefix = "/bridge";
constexpr const char* kXml = "application/xml";
constexpr const char* kNoDeviceBody =
    "<error>RD CAPTURE failed: Scan completed with no device found.</error>";
// No version is recorded at build time.
constexpr const char* kVersion = "1.0.0";

void answerText(const http::Request& request, http::Response& response, std::string text) {
  const std::optional<std::string> contentType = http::textContentType(request);
  if (!contentType) return response.setStatus(406);
  response.setHeader("Content-Type", *contentType);
  response.setBody(std::move(text));
}

std::optional<std::string> headerValue(const http::Request& request, std::string_view name) {
  const std::optional<std::string_view> value = request.header(name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace

void BridgeController::addRoutes(http::RouteTable& table) {
  table.add("POST", std::string(kPrefix) + "/capture",
            [this](http::Request& request, http::Response& response) {
              capture(request, headerValue(request, "Content-Type"), response);
            });
  table.addInstant("GET", std::string(kPrefix) + "/health",
                   [this](http::Request& request, http::Response& response) { health(request, response); });
  table.addInstant("GET", std::string(kPrefix) + "/version",
                   [this](http::Request& request, http::Response& response) { version(request, response); });
}

void BridgeController::capture(const http::Request& request, const std::optional<std::string>& contentType,
                               http::Response& response) const {
  const std::string pidOptions = platform::text::toValidUtf8(request.body());
  const model::RdServiceInfo info = forwardService->scanRdServices();
  if (!info.isReady()) {
    response.setStatus(500);
    response.setHeader("Content-Type", kXml);
    return response.setBody(kNoDeviceBody);
  }
  const model::ForwardResult result = forwardService->forwardCapture(info.getCapturePath().value_or(""),
                                                                     pidOptions, contentType.value_or(kXml));
  if (!http::reasonPhrase(result.getStatus())) {
    throw std::invalid_argument("No known HTTP status: " + std::to_string(result.getStatus()));
  }
  response.setStatus(result.getStatus());
  response.setHeader("Content-Type", kXml);
  response.setBody(result.getBody());
}

void BridgeController::health(const http::Request& request, http::Response& response) const {
  answerText(request, response, "OK");
}

void BridgeController::version(const http::Request& request, http::Response& response) const {
  answerText(request, response, kVersion);
}

}  // namespace quorvane::controller
