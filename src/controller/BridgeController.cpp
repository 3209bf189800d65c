// The capture reads the whole body before it scans, so a page's request is consumed even when no RD
// service is found.
#include "controller/BridgeController.hpp"

#include "platform/http/AcceptHeader.hpp"
#include "platform/http/HeldBytes.hpp"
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

void BridgeController::capture(http::Request& request, const std::optional<std::string>& contentType,
                               http::Response& response) const {
  // The server holds the body as read; its valid-UTF-8 form is held beside it.
  http::HeldBytes held;
  if (!held.tryHold(platform::text::validUtf8Size(request.body()))) return response.setStatus(503);
  std::string pidOptions = platform::text::toValidUtf8(request.takeBody());
  const model::RdServiceInfo info = forwardService->scanRdServices();
  if (!info.isReady()) {
    response.setStatus(500);
    response.setHeader("Content-Type", kXml);
    return response.setBody(kNoDeviceBody);
  }
  model::ForwardResult result = forwardService->forwardCapture(
      info.getCapturePath().value_or(""), std::move(pidOptions), contentType.value_or(kXml));
  if (!http::reasonPhrase(result.getStatus())) {
    throw std::invalid_argument("No known HTTP status: " + std::to_string(result.getStatus()));
  }
  // The answer is held until it is written; one that finds no room is not sent.
  held = {};
  if (!held.tryHold(result.getBody().size())) return response.setStatus(503);
  response.setStatus(result.getStatus());
  response.setHeader("Content-Type", kXml);
  response.setBody(std::move(result).takeBody());
  response.holdWith(std::move(held));
}

void BridgeController::health(const http::Request& request, http::Response& response) const {
  answerText(request, response, "OK");
}

void BridgeController::version(const http::Request& request, http::Response& response) const {
  answerText(request, response, kVersion);
}

}  // namespace quorvane::controller
