// The request loop of a simulated connection: handshake, read, record, answer, then keep-alive or the fault.
#include "support/SimulatorConnection.hpp"

#include "support/WireReply.hpp"

#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <optional>
#include <string>

namespace quorvane::testsupport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = beast::error_code;

static constexpr std::uint64_t kBodyLimit = 64 * 1024 * 1024;
static constexpr std::uint32_t kHeaderLimit = 64 * 1024;

template <class Stream>
class StreamConnection : public SimulatorConnection,
                         public std::enable_shared_from_this<StreamConnection<Stream>> {
 public:
  StreamConnection(Stream stream, ConnectionSetup setup)
      : stream_(std::move(stream)), setup_(std::move(setup)), timer_(stream_.get_executor()) {}

  void start() override {
    switch (setup_.behaviour->onAccept) {
      case AcceptAction::Close:
        return closeNow();
      case AcceptAction::Hold:
        return hold();
      case AcceptAction::Serve:
        return doHandshake();
    }
  }

  void abort() override {
    error_code ignored;
    socket().close(ignored);
    timer_.cancel();
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

  tcp::socket& socket() { return beast::get_lowest_layer(stream_); }

  void doHandshake() {
    if constexpr (kTls) {
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](error_code ec) { self->onHandshake(ec); });
    } else {
      doRead();
    }
  }

  void onHandshake(error_code ec) {
    if (ec) return closeNow();
    doRead();
  }

  void doRead() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    parser_->header_limit(kHeaderLimit);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(error_code ec) {
    if (ec) return closeNow();
    RecordedRequest request = record(parser_->get());
    keepAlive_ = parser_->get().keep_alive();
    setup_.log->add(request);
    reply_ = setup_.behaviour->handler(request);
    if (reply_.delay.count() <= 0) return answer();
    timer_.expires_after(reply_.delay);
    timer_.async_wait([self = this->shared_from_this()](error_code waitEc) {
      if (!waitEc) self->answer();
    });
  }

  RecordedRequest record(const http::request<http::string_body>& message) const {
    RecordedRequest request;
    request.port = setup_.port;
    request.tls = kTls;
    request.connection = setup_.id;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.version = message.version();
    for (const auto& field : message) {
      request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    }
    request.body = message.body();
    return request;
  }

  bool closing() const { return !keepAlive_ || reply_.closeAfter || announcesClose(reply_); }

  void answer() {
    switch (reply_.action) {
      case ReplyAction::Hold:
        return hold();
      case ReplyAction::Close:
        return closeNow();
      case ReplyAction::Reset:
        return resetNow();
      case ReplyAction::Send:
      case ReplyAction::CloseMidReply:
      case ReplyAction::ResetMidReply:
        return send();
    }
  }

  void send() {
    bytes_ = wireBytes(reply_, closing());
    std::size_t length = reply_.action == ReplyAction::Send ? bytes_.size() : midReplyCut(reply_, bytes_);
    asio::async_write(stream_, asio::buffer(bytes_.data(), length),
                      [self = this->shared_from_this()](error_code ec, std::size_t) { self->onSent(ec); });
  }

  void onSent(error_code ec) {
    if (ec) return closeNow();
    if (reply_.action == ReplyAction::CloseMidReply) return closeNow();
    if (reply_.action == ReplyAction::ResetMidReply) return resetNow();
    if (closing()) return closeGracefully();
    doRead();
  }

  // A real server's lingering close: the client reads the whole reply before it sees the end of the
  // connection.
  void closeGracefully() {
    if constexpr (kTls) {
      stream_.async_shutdown([self = this->shared_from_this()](error_code) { self->closeNow(); });
    } else {
      error_code ignored;
      socket().shutdown(tcp::socket::shutdown_send, ignored);
      hold();
    }
  }

  // Reads and drops whatever arrives, keeping the connection open until the peer ends it or the simulator
  // stops.
  void hold() {
    socket().async_read_some(asio::buffer(scratch_),
                             [self = this->shared_from_this()](error_code ec, std::size_t) {
                               if (ec) return self->closeNow();
                               self->hold();
                             });
  }

  void closeNow() {
    error_code ignored;
    socket().shutdown(tcp::socket::shutdown_both, ignored);
    socket().close(ignored);
  }

  // SO_LINGER with a zero time-out makes close send RST instead of FIN.
  void resetNow() {
    error_code ignored;
    socket().set_option(asio::socket_base::linger(true, 0), ignored);
    socket().close(ignored);
  }

  Stream stream_;
  ConnectionSetup setup_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keepAlive_ = true;
  Reply reply_;
  std::string bytes_;
  std::array<char, 4096> scratch_{};
};

// A base of its own so the TLS context is made before the stream that uses it and outlives it.
struct TlsContextHolder {
  std::shared_ptr<asio::ssl::context> tls;
};

class TlsConnection : private TlsContextHolder, public StreamConnection<asio::ssl::stream<tcp::socket>> {
 public:
  TlsConnection(tcp::socket socket, std::shared_ptr<asio::ssl::context> context, ConnectionSetup setup)
      : TlsContextHolder{std::move(context)},
        StreamConnection(asio::ssl::stream<tcp::socket>(std::move(socket), *tls), std::move(setup)) {}
};

std::shared_ptr<SimulatorConnection> makePlainConnection(tcp::socket socket, ConnectionSetup setup) {
  return std::make_shared<StreamConnection<tcp::socket>>(std::move(socket), std::move(setup));
}

std::shared_ptr<SimulatorConnection> makeTlsConnection(tcp::socket socket,
                                                       std::shared_ptr<asio::ssl::context> tls,
                                                       ConnectionSetup setup) {
  return std::make_shared<TlsConnection>(std::move(socket), std::move(tls), std::move(setup));
}

}  // namespace quorvane::testsupport
