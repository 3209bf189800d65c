// The TLS connection's waits and ends: the failure texts a TLS stream ends in, a handshake the peer drags
// out, and a peer that leaves right after the handshake.
#include "ClientTestSupport.hpp"
#include "support/RdSimulator.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>

namespace quorvane::platform::client {
namespace {

using namespace std::chrono_literals;
using testsupport::Behaviour;
using testsupport::makeCertificate;
using testsupport::RdSimulator;
using testsupport::ReplyAction;
using tcp = boost::asio::ip::tcp;

struct TextCase {
  const char* name;
  Behaviour behaviour;
  TlsTrust trust;
  const char* text;  // PEER stands for "127.0.0.1:port"
  bool unanswered = false;
};

void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

std::string withPeer(std::string text, std::uint16_t port) {
  const std::string peer = "127.0.0.1:" + std::to_string(port);
  return text.replace(text.find("PEER"), 4, peer);
}

class TlsFailure : public testing::TestWithParam<TextCase> {};

// The reply reader tells an unanswered request, which may be sent again, from a cut reply by these ends.
TEST_P(TlsFailure, NamesWhatEndedTheExchange) {
  const TextCase& row = GetParam();
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttps(row.behaviour, makeCertificate());
  ClientOptions options = testOptions(row.trust);
  options.readTimeout = 300ms;
  try {
    send(options, {"RDSERVICE", httpsUrl(port)});
    FAIL() << "no failure";
  } catch (const ClientError& error) {
    EXPECT_EQ(error.what(), withPeer(row.text, port));
    EXPECT_EQ(dynamic_cast<const UnansweredRequest*>(&error) != nullptr, row.unanswered);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TlsFailure,
    testing::Values(
        TextCase{"NoHandshake", Behaviour::holdOnAccept(), TlsTrust::TrustAll,
                 "No TLS handshake with PEER in time"},
        TextCase{"UntrustedCertificate", Behaviour::ready(), TlsTrust::Standard,
                 "TLS handshake with PEER failed: certificate verify failed (SSL routines) (self-signed "
                 "certificate)"},
        TextCase{"NoReply", Behaviour::withAction(ReplyAction::Hold), TlsTrust::TrustAll,
                 "No reply data from PEER in time"},
        TextCase{"ClosedWithoutReplyOrCloseNotify", Behaviour::withAction(ReplyAction::Close),
                 TlsTrust::TrustAll, "Connection closed by PEER before any reply", true},
        TextCase{"ResetBeforeAnyReply", Behaviour::withAction(ReplyAction::Reset), TlsTrust::TrustAll,
                 "Connection reset by PEER before any reply", true},
        TextCase{"ClosedInTheBodyWithoutCloseNotify", Behaviour::withAction(ReplyAction::CloseMidReply),
                 TlsTrust::TrustAll, "Connection closed by PEER in the middle of the reply"},
        TextCase{"ResetInTheBody", Behaviour::withAction(ReplyAction::ResetMidReply), TlsTrust::TrustAll,
                 "Connection reset by PEER in the middle of the reply"}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer on a thread of its own that serves one accepted connection with `serve` and is joined with the
// object.
class OnePeer {
 public:
  explicit OnePeer(std::function<void(tcp::socket&)> serve)
      : listener_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}),
        thread_([this, serve = std::move(serve)] {
          tcp::socket socket(io_);
          boost::system::error_code error;
          listener_.accept(socket, error);
          if (!error) serve(socket);
        }) {}
  ~OnePeer() { thread_.join(); }
  OnePeer(const OnePeer&) = delete;
  OnePeer& operator=(const OnePeer&) = delete;

  std::uint16_t port() const { return listener_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  tcp::acceptor listener_;
  std::thread thread_;
};

// The peer reads the client's first flight, then sends the head of a handshake record and its body a byte
// at a time, far slower than the record could ever end within the time-out.
TEST(TlsHandshake, ThatThePeerTricklesTimesOutAsAWhole) {
  OnePeer peer([](tcp::socket& socket) {
    boost::system::error_code error;
    std::array<char, 4096> hello{};
    socket.read_some(boost::asio::buffer(hello), error);
    const std::string recordHead("\x16\x03\x03\x00\x40", 5);
    boost::asio::write(socket, boost::asio::buffer(recordHead), error);
    for (int i = 0; i < 0x40 && !error; ++i) {
      std::this_thread::sleep_for(50ms);
      boost::asio::write(socket, boost::asio::buffer("\x02", 1), error);
    }
  });
  ClientOptions options = testOptions();
  options.readTimeout = 300ms;
  try {
    send(options, {"RDSERVICE", httpsUrl(peer.port())});
    FAIL() << "no failure";
  } catch (const ClientError& error) {
    EXPECT_EQ(error.what(), "No TLS handshake with 127.0.0.1:" + std::to_string(peer.port()) + " in time");
  }
}

// The peer ends its side right after the handshake and resets the connection once the request is coming, so
// the client is still sending when it learns that the peer has gone: a broken pipe, which must not end the
// process, and the request counts as unanswered.
TEST(TlsWrite, ToAPeerGoneAfterTheHandshakeLeavesTheRequestUnanswered) {
  const testsupport::Certificate certificate = makeCertificate();
  boost::asio::ssl::context context(boost::asio::ssl::context::tls_server);
  context.use_certificate_chain(boost::asio::buffer(certificate.certPem));
  context.use_private_key(boost::asio::buffer(certificate.keyPem), boost::asio::ssl::context::pem);
  OnePeer peer([&context](tcp::socket& socket) {
    boost::asio::ssl::stream<tcp::socket&> tls(socket, context);
    boost::system::error_code error;
    tls.handshake(boost::asio::ssl::stream_base::server, error);
    socket.shutdown(tcp::socket::shutdown_send, error);
    std::array<char, 4096> first{};
    socket.read_some(boost::asio::buffer(first), error);
    socket.close(error);
  });
  // Far more than the socket buffers hold; and not a method that is sent again, so the one peer sees the
  // only attempt.
  const std::string body(8 * 1024 * 1024, 'x');
  EXPECT_THROW(send(testOptions(), {"CAPTURE", httpsUrl(peer.port()), {}, body}), UnansweredRequest);
}

}  // namespace
}  // namespace quorvane::platform::client
