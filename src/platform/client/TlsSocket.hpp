// TLS driven straight on a connected non-blocking socket: the handshake, the writes and the reads call
// OpenSSL and wait with poll() for whatever it asks for, each bounded by a deadline, and end in the same
// error codes as Asio's TLS stream, so the failure texts do not depend on which one carried the bytes.
#pragma once

#include "platform/client/SocketIo.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <openssl/ssl.h>

#include <array>
#include <chrono>
#include <memory>

namespace quorvane::platform::client {

// Borrows the descriptor, which its owner closes once this object is gone. Nothing is sent at the end: no
// close_notify, since the connection carries one request and its reply only. Failures of OpenSSL come as
// codes of Asio's SSL category; those of the socket as system codes; a wait longer than its time-out as
// boost::beast::error::timeout.
class TlsSocket {
 public:
  // A client connection of `context` on `fd`. Throws std::bad_alloc when OpenSSL cannot make its objects.
  TlsSocket(SSL_CTX* context, int fd);

  SSL* native() const { return ssl_.get(); }

  // The whole handshake within `timeout`.
  boost::system::error_code handshake(std::chrono::milliseconds timeout);
  // All of both buffers within `timeout`.
  Completion writeAll(const std::array<boost::asio::const_buffer, 2>& buffers,
                      std::chrono::milliseconds timeout);
  // What is there, waiting at most `timeout` for it: boost::asio::error::eof after the peer's close_notify,
  // boost::asio::ssl::error::stream_truncated when the connection ends without one.
  Completion readSome(boost::asio::mutable_buffer buffer, std::chrono::milliseconds timeout);

 private:
  struct Free {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };

  // Calls `step` until it succeeds, waiting as OpenSSL asks until `deadline`.
  template <class Step>
  boost::system::error_code drive(Step step, std::chrono::steady_clock::time_point deadline);

  int fd_;
  std::unique_ptr<SSL, Free> ssl_;
};

}  // namespace quorvane::platform::client
