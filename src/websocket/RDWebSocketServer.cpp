// Every failure ends in a reply or in one line on standard error: the capture job makes exactly one attempt
// to send exactly one reply, and a failure to send it is reported and nothing more.
#include "websocket/RDWebSocketServer.hpp"

#include "platform/json/JsonObjectWriter.hpp"
#include "platform/json/LenientJsonReader.hpp"

#include <cstdio>

namespace quorvane::websocket {
namespace {

using platform::json::JsonValue;
using platform::websocket::WebSocketServerOptions;

constexpr const char* kInvalidRequest = "Invalid request format";
constexpr const char* kNoDevice = "Scan completed with no device found.";
constexpr std::size_t kCaptureThreads = 5;

WebSocketServerOptions listeningAddress() {
  WebSocketServerOptions options;
  options.address = "127.0.0.1";
  options.port = 17999;
  return options;
}

// The failure's message text, or "null" when it carries none.
std::string messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    const std::string text = e.what();
    return text.empty() ? "null" : text;
  } catch (...) {
    return "null";
  }
}

// One whole line, written and flushed at once so that lines of different threads never mix.
void writeErrorLine(const std::string& prefix, std::exception_ptr failure) {
  const std::string line = prefix + messageOf(failure) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The text form of "txnId"; it is carried along and used nowhere.
std::string txnIdOf(const JsonValue& request) {
  const JsonValue* txnId = request.member("txnId");
  return txnId == nullptr ? "" : txnId->text;
}

std::string pidXmlOf(const JsonValue& request) {
  const JsonValue* pidXml = request.member("pidXml");
  if (pidXml == nullptr || pidXml->kind != JsonValue::Kind::Text) {
    throw platform::json::JsonReadError("\"pidXml\" is missing or no text");
  }
  return pidXml->text;
}

}  // namespace

RDWebSocketServer::RDWebSocketServer()
    : WebSocketServer(listeningAddress()),
      executor(std::make_shared<platform::websocket::FixedThreadPool>(kCaptureThreads)) {}

void RDWebSocketServer::onMessage(const std::shared_ptr<Connection>& conn, std::string message) {
  try {
    const JsonValue request = platform::json::readLenientObject(message);
    const std::string txnId = txnIdOf(request);
    std::string pidXml = pidXmlOf(request);
    executor->submit(
        [this, conn, txnId, pidXml = std::move(pidXml)] { processRequest(conn, txnId, pidXml); });
  } catch (...) {
    sendError(conn, kInvalidRequest);
  }
}

void RDWebSocketServer::processRequest(const std::shared_ptr<Connection>& conn, const std::string&,
                                       const std::string& pidXml) {
  try {
    const model::RdServiceInfo info = rdService->scanRdServices();
    if (!info.isReady()) return sendError(conn, kNoDevice);
    sendResponse(conn,
                 rdService->forwardCapture(info.getCapturePath().value_or(""), pidXml, "application/xml"));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    sendError(conn, "RD service error: " + messageOf(std::current_exception()));
  }
}

void RDWebSocketServer::sendResponse(const std::shared_ptr<Connection>& conn,
                                     const model::ForwardResult& result) {
  try {
    conn->sendText(createJson(result));
  } catch (...) {
    writeErrorLine("WebSocket sendResponse error: ", std::current_exception());
  }
}

void RDWebSocketServer::sendError(const std::shared_ptr<Connection>& conn, const std::string& message) {
  try {
    conn->sendText(createJson(model::ForwardResult(500, 500, message, message)));
  } catch (...) {
    writeErrorLine("WebSocket sendError error: ", std::current_exception());
  }
}

std::string RDWebSocketServer::createJson(const model::ForwardResult& result) {
  platform::json::JsonObjectWriter writer;
  writer.member("status", result.getStatus()).member("errorCode", result.getErrorCode());
  writer.member("body", result.getBody());
  if (result.getErrroInfo()) return writer.member("errorInfo", *result.getErrroInfo()).text();
  return writer.nullMember("errorInfo").text();
}

void RDWebSocketServer::onError(Connection*, std::exception_ptr failure) {
  writeErrorLine("WS error: ", failure);
}

bool RDWebSocketServer::admitsOrigin(const std::optional<std::string>& origin) const {
  return !origin || (allowedOrigins && allowedOrigins->admits(*origin));
}

}  // namespace quorvane::websocket
