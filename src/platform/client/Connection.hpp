// One TCP connection of a client, over TLS for an https target, that carries one request and its reply.
#pragma once

#include "platform/client/HttpClient.hpp"
#include "platform/client/ReplyMemory.hpp"
#include "platform/client/SocketIo.hpp"
#include "platform/client/Target.hpp"
#include "platform/client/TlsSocket.hpp"

#include <boost/asio/ssl/context.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform::client {

// Every wait is bounded: connecting by the connect time-out, the handshake, each write and each read by the
// read time-out. The socket closes with the object. Failures throw ClientError. Plain or TLS, the connection
// is a bare socket waited on with poll(), without an I/O context.
class Connection {
 public:
  explicit Connection(const ClientOptions& options);

  void connect(const Target& target);
  // The handshake runs to its end, certificate checks included, before anything else is sent.
  void handshake(boost::asio::ssl::context& context, const Target& target);
  // Sends the head and body, then reads the whole reply into room that `memory` grants; `bodiless` for the
  // reply to a HEAD.
  ClientReply exchange(std::string_view head, std::string_view body, bool bodiless, ReplyMemory& memory);

 private:
  void write(std::string_view head, std::string_view body);
  Completion readSome(boost::asio::mutable_buffer buffer);
  std::string tlsFailure(const boost::system::error_code& error);

  const ClientOptions& options_;
  std::string peer_;  // "host:port", for failure texts
  OwnedSocket socket_;
  // On `socket_`, and declared after it, so it is gone before the descriptor closes.
  std::optional<TlsSocket> tls_;
};

}  // namespace quorvane::platform::client
