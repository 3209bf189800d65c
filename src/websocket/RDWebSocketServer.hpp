// The WebSocket bridge: pages on this machine send capture requests as JSON text messages over
// ws://127.0.0.1:17999 and get each result back as one JSON text message.
#pragma once

#include "model/ForwardResult.hpp"
#include "platform/http/CrossOriginCheck.hpp"
#include "platform/websocket/FixedThreadPool.hpp"
#include "platform/websocket/WebSocketServer.hpp"
#include "service/RDFinderService.hpp"

#include <memory>
#include <string>

namespace quorvane::websocket {

class RDWebSocketServer : public platform::websocket::WebSocketServer {
 public:
  using Connection = platform::websocket::WebSocketConnection;

  // Listens on 127.0.0.1 port 17999 once started; makes the capture pool, with no threads yet.
  RDWebSocketServer();

  // Set once right after construction, read only afterwards.
  std::shared_ptr<service::RDFinderService> rdService;
  // The browser origins whose pages may open a connection; a connection without an "Origin" is a program.
  std::shared_ptr<const platform::http::AllowedOrigins> allowedOrigins;
  // The capture pool: five threads, first in, first out.
  std::shared_ptr<platform::websocket::FixedThreadPool> executor;

  // One capture job's work, on a pool thread: scan, forward when a service is ready, one reply.
  void processRequest(const std::shared_ptr<Connection>& conn, const std::string& txnId,
                      const std::string& pidXml);
  void sendResponse(const std::shared_ptr<Connection>& conn, const model::ForwardResult& result);
  void sendError(const std::shared_ptr<Connection>& conn, const std::string& message);
  // The capture reply: "status", "errorCode", "body" and "errorInfo", in that order.
  static std::string createJson(const model::ForwardResult& result);

 protected:
  // Reads the capture request and hands a capture job to the pool, or answers "Invalid request format";
  // never fails, so a malformed request never closes the connection.
  void onMessage(const std::shared_ptr<Connection>& conn, std::string message) override;
  void onError(Connection* conn, std::exception_ptr failure) override;
  bool admitsOrigin(const std::optional<std::string>& origin) const override;
};

}  // namespace quorvane::websocket
