// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a connection the peer has already
// given up; this one sends with MSG_NOSIGNAL, as the plain connections do, and is otherwise the same.
#include "platform/client/TlsSocket.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <openssl/bio.h>
#include <openssl/err.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <poll.h>
#include <sys/socket.h>

namespace quorvane::platform::client {
namespace {

using Clock = std::chrono::steady_clock;

int fdOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

// OpenSSL asks for at most one record's worth at a time; the clamp only keeps the types honest.
std::size_t sizeOf(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

int sendSome(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(fdOf(bio), data, sizeOf(size), MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  if (mustWait(errno)) BIO_set_retry_write(bio);
  return -1;
}

// The end of the stream is marked so that OpenSSL can tell a peer that left without close_notify.
int receiveSome(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t got = ::recv(fdOf(bio), data, sizeOf(size), 0);
  if (got > 0) return static_cast<int>(got);
  if (got == 0) {
    BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return 0;
  }
  if (mustWait(errno)) BIO_set_retry_read(bio);
  return -1;
}

long control(BIO* bio, int command, long, void*) {
  if (command == BIO_CTRL_FLUSH) return 1;
  if (command == BIO_CTRL_EOF) return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
  return 0;
}

// Made once and kept for the life of the process, as OpenSSL's own methods are.
const BIO_METHOD* socketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "client socket");
    if (!made) throw std::bad_alloc();
    BIO_meth_set_write(made, sendSome);
    BIO_meth_set_read(made, receiveSome);
    BIO_meth_set_ctrl(made, control);
    return made;
  }();
  return method;
}

boost::system::error_code sslError(unsigned long code) {
  return {static_cast<int>(code), boost::asio::error::get_ssl_category()};
}

bool isUnexpectedEof(unsigned long code) {
  return ERR_GET_LIB(code) == ERR_LIB_SSL && ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

// The codes Asio's TLS stream gives for the same ends: the first queued OpenSSL error, the socket's own
// error, the end of the stream with or without close_notify.
boost::system::error_code failureOf(int reason, int systemError) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (reason == SSL_ERROR_ZERO_RETURN) return boost::asio::error::eof;
  if (reason == SSL_ERROR_SSL && isUnexpectedEof(code)) return boost::asio::ssl::error::stream_truncated;
  if (reason == SSL_ERROR_SSL) return sslError(code);
  if (reason != SSL_ERROR_SYSCALL) return boost::asio::ssl::error::unexpected_result;
  if (systemError != 0) return {systemError, boost::system::system_category()};
  if (code != 0) return sslError(code);
  return boost::asio::ssl::error::unspecified_system_error;
}

}  // namespace

TlsSocket::TlsSocket(SSL_CTX* context, int fd) : fd_(fd), ssl_(SSL_new(context)) {
  if (!ssl_) throw std::bad_alloc();
  BIO* bio = BIO_new(socketMethod());
  if (!bio) throw std::bad_alloc();
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl_.get(), bio, bio);
  // One receive takes whatever records have come, instead of one for each record's head and one for its
  // rest.
  SSL_set_read_ahead(ssl_.get(), 1);
}

template <class Step>
boost::system::error_code TlsSocket::drive(Step step, Clock::time_point deadline) {
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int result = step();
    const int systemError = errno;
    if (result > 0) return {};
    const int reason = SSL_get_error(ssl_.get(), result);
    if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE)
      return failureOf(reason, systemError);
    if (const auto error = awaitReady(fd_, reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) {
      return error;
    }
  }
}

boost::system::error_code TlsSocket::handshake(std::chrono::milliseconds timeout) {
  return drive([this] { return SSL_connect(ssl_.get()); }, Clock::now() + timeout);
}

// A partial write is not enabled, so each call either sends its buffer whole or is repeated with the same
// arguments, as OpenSSL requires.
Completion TlsSocket::writeAll(const std::array<boost::asio::const_buffer, 2>& buffers,
                               std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Completion done;
  for (const boost::asio::const_buffer& buffer : buffers) {
    if (buffer.size() == 0) continue;
    std::size_t written = 0;
    done.error =
        drive([&] { return SSL_write_ex(ssl_.get(), buffer.data(), buffer.size(), &written); }, deadline);
    if (done.error) return done;
    done.bytes += written;
  }
  return done;
}

Completion TlsSocket::readSome(boost::asio::mutable_buffer buffer, std::chrono::milliseconds timeout) {
  Completion done;
  done.error = drive([&] { return SSL_read_ex(ssl_.get(), buffer.data(), buffer.size(), &done.bytes); },
                     Clock::now() + timeout);
  return done;
}

}  // namespace quorvane::platform::client
