// The connection's failures and limits: refused and silent ports, peers that break the protocol or would fill
// memory, and the reply framings a body is read whole by.
#include "ClientTestSupport.hpp"
#include "platform/client/ReplyReader.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdSimulator.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

namespace quorvane::platform::client {
namespace {

using namespace std::chrono_literals;
using testsupport::Behaviour;
using testsupport::makeCertificate;
using testsupport::RdSimulator;
using testsupport::Reply;

TEST(ClientOptions, DefaultsAreTheThreeMinuteLimits) {
  EXPECT_EQ(kConnectTimeout, 3min);
  EXPECT_EQ(kReadTimeout, 3min);
  EXPECT_EQ(kMaxRetryWait, 3min);
  const ClientOptions options;
  EXPECT_EQ(options.trust, TlsTrust::Standard);
  EXPECT_EQ(options.connectTimeout, kConnectTimeout);
  EXPECT_EQ(options.readTimeout, kReadTimeout);
  EXPECT_EQ(options.maxRetryWait, kMaxRetryWait);
}

std::string failureOf(const ClientOptions& options, const std::string& uri) {
  try {
    send(options, {"RDSERVICE", uri});
  } catch (const ClientError& error) {
    return error.what();
  }
  return "no failure";
}

// With the 3-minute defaults: only the operating system's refusal can end these in time.
TEST(RefusedPort, FailsAtOnceOverHttpAndHttps) {
  const std::uint16_t port = testsupport::freeLoopbackPort();
  const std::string expected = "Cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused";
  for (const std::string& uri : {httpUrl(port), httpsUrl(port)}) {
    EXPECT_EQ(failureOf(ClientOptions{}, uri), expected) << uri;
  }
}

// A listener with a full accept queue drops further handshakes, so the next connect is left unanswered.
TEST(UnansweredConnect, FailsAfterTheConnectTimeout) {
  boost::asio::io_context io;
  using tcp = boost::asio::ip::tcp;
  tcp::acceptor listener(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  listener.listen(0);
  const std::uint16_t port = listener.local_endpoint().port();
  tcp::socket filler(io);
  filler.connect(listener.local_endpoint());
  ClientOptions options = testOptions();
  options.connectTimeout = 200ms;
  EXPECT_EQ(failureOf(options, httpUrl(port)),
            "No connection to 127.0.0.1:" + std::to_string(port) + " in time");
}

Reply replyOf(std::vector<testsupport::HeaderField> headers, std::string body = {}) {
  Reply reply;
  reply.headers = std::move(headers);
  reply.body = std::move(body);
  return reply;
}

struct SilentCase {
  const char* name;
  bool tls;
  Behaviour behaviour;
};

void PrintTo(const SilentCase& row, std::ostream* out) { *out << row.name; }

class SilentPeer : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentPeer, FailsAfterTheReadTimeout) {
  const SilentCase& row = GetParam();
  RdSimulator simulator;
  const std::uint16_t port =
      row.tls ? simulator.listenHttps(row.behaviour, makeCertificate()) : simulator.listenHttp(row.behaviour);
  ClientOptions options = testOptions();
  options.readTimeout = 200ms;
  EXPECT_THROW(send(options, {"RDSERVICE", row.tls ? httpsUrl(port) : httpUrl(port)}), ClientError);
  EXPECT_EQ(simulator.connectionCount(port), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, SilentPeer,
    testing::Values(SilentCase{"AcceptsAndNeverReads", false, Behaviour::holdOnAccept()},
                    SilentCase{"NeverAnswers", false, Behaviour::withAction(testsupport::ReplyAction::Hold)},
                    SilentCase{"NeverShakesHands", true, Behaviour::holdOnAccept()},
                    SilentCase{"NeverAnswersOverTls", true,
                               Behaviour::withAction(testsupport::ReplyAction::Hold)},
                    SilentCase{"StopsInTheMiddleOfTheBody", false,
                               Behaviour::always(replyOf({{"Content-Length", "100"}}, "<RD"))}),
    [](const auto& info) { return std::string(info.param.name); });

Reply raw(std::string bytes) {
  Reply reply;
  reply.raw = std::move(bytes);
  reply.closeAfter = true;
  return reply;
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string chunkedReply(const std::string& chunks, const std::string& trailers,
                         const std::string& head = "") {
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + head + "\r\n" + chunks + "0\r\n" + trailers +
         "\r\n";
}

std::string fields(std::size_t count, std::size_t valueBytes) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += "X-F" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
  return text;
}

// A chunk of `size` bytes.
std::string chunk(std::size_t size) {
  std::ostringstream line;
  line << std::hex << size << "\r\n";
  return line.str() + std::string(size, 'b') + "\r\n";
}

std::string extendedChunks(std::size_t count, std::size_t extensionBytes) {
  std::string chunks;
  for (std::size_t i = 0; i < count; ++i) chunks += "1;x=" + std::string(extensionBytes, 'e') + "\r\nx\r\n";
  return chunks;
}

constexpr std::size_t kKilobyte = 1024;

class BrokenReply : public testing::TestWithParam<std::pair<const char*, Reply>> {};

TEST_P(BrokenReply, FailsTheRequest) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::always(GetParam().second));
  EXPECT_THROW(send("RDSERVICE", httpUrl(port)), ClientError);
  EXPECT_EQ(simulator.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenReply,
    testing::Values(
        std::pair{"NotHttp", raw("SSH-2.0-OpenSSH\r\n\r\n")},
        std::pair{"BadStatusLine", raw("HTTP/1.1 2OO OK\r\nContent-Length: 0\r\n\r\n")},
        std::pair{"BadHeaderLine", raw("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n")},
        std::pair{"BadChunk", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")},
        std::pair{"ClosedInTheHead", raw("HTTP/1.1 200 OK\r\nContent-")},
        std::pair{"ClosedAfterAnInterimReply", raw("HTTP/1.1 100 Continue\r\n\r\n")},
        std::pair{"InterimRepliesAboveTheLimitOfOneHead",
                  raw(repeated("HTTP/1.1 100 Continue\r\n\r\n", kMaxReplyHeaderBytes / 25 + 1) +
                      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")},
        std::pair{"ClosedInTheBody", raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n<RD")},
        std::pair{"HeadAboveItsLimit", replyOf({{"X-Filler", std::string(kMaxReplyHeaderBytes, 'x')}})},
        std::pair{"BodyAboveItsLimit", raw("HTTP/1.1 200 OK\r\nContent-Length: " +
                                           std::to_string(kMaxReplyBodyBytes + 1) + "\r\n\r\n")},
        std::pair{"ChunkedBodyAboveItsLimit",
                  raw(chunkedReply(chunk(kMaxReplyBodyBytes / 2) + chunk(kMaxReplyBodyBytes / 2 + 1), ""))},
        std::pair{"TrailerValueOf64Kilobytes",
                  raw(chunkedReply("1\r\nx\r\n", "X-T: " + std::string(65535, 'v') + "\r\n"))},
        std::pair{"TrailerNameOf70000Bytes",
                  raw(chunkedReply("1\r\nx\r\n", std::string(70000, 'N') + ": v\r\n"))},
        std::pair{"TrailersAboveTheHeadLimitTogether",
                  raw(chunkedReply("1\r\nx\r\n", fields(kMaxReplyHeaderBytes / kKilobyte + 1, kKilobyte)))},
        std::pair{"HeadAndTrailersAboveTheLimitTogether",
                  raw(chunkedReply("1\r\nx\r\n", fields(1, kMaxReplyHeaderBytes / 2),
                                   fields(1, kMaxReplyHeaderBytes / 2)))},
        std::pair{"ChunkExtensionAboveTheHeadLimit",
                  raw(chunkedReply(extendedChunks(1, kMaxReplyHeaderBytes), ""))},
        std::pair{"ChunkExtensionsAboveTheHeadLimitTogether",
                  raw(chunkedReply(extendedChunks(kMaxReplyHeaderBytes / kKilobyte + 1, kKilobyte), ""))},
        std::pair{"StatusCodeOfTwoDigitsWithoutReason", raw("HTTP/1.1 20\r\nContent-Length: 0\r\n\r\n")},
        std::pair{"BareStatusLineEndingInLineFeed", raw("HTTP/1.1 200\nContent-Length: 0\r\n\r\n")}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(PeerThatClosesOnAccept, FailsOverHttpAndHttps) {
  RdSimulator simulator;
  const std::uint16_t plain = simulator.listenHttp(Behaviour::closeOnAccept());
  const std::uint16_t secure = simulator.listenHttps(Behaviour::closeOnAccept(), makeCertificate());
  EXPECT_THROW(send("RDSERVICE", httpUrl(plain)), ClientError);
  EXPECT_THROW(send("RDSERVICE", httpsUrl(secure)), ClientError);
}

class ReplyFraming : public testing::TestWithParam<std::pair<const char*, Reply>> {};

TEST_P(ReplyFraming, DeliversTheWholeBody) {
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttp(Behaviour::always(GetParam().second));
  const ClientReply reply = send("RDSERVICE", httpUrl(port));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "<RDService status=\"READY\"/>");
}

INSTANTIATE_TEST_SUITE_P(
    Framings, ReplyFraming,
    testing::Values(std::pair{"ContentLength", replyOf({}, "<RDService status=\"READY\"/>")},
                    std::pair{"Chunked", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                             "b\r\n<RDService \r\n10\r\nstatus=\"READY\"/>\r\n0\r\n\r\n")},
                    std::pair{"UntilClose", raw("HTTP/1.1 200 OK\r\n\r\n<RDService status=\"READY\"/>")},
                    std::pair{"StatusLineWithoutReasonOrItsBlank",
                              raw("HTTP/1.1 200\r\nContent-Length: 27\r\n\r\n<RDService status=\"READY\"/>")},
                    std::pair{"ChunkedWithExtensionsAndTrailersWithinTheHeadLimit",
                              raw(chunkedReply("b;a=1\r\n<RDService \r\n10;b=\"2\"\r\nstatus=\"READY\"/>\r\n",
                                               fields(8, kKilobyte)))},
                    std::pair{
                        "AfterInterimReplies",
                        raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX-A: 1\r\n\r\n"
                            "HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n<RDService status=\"READY\"/>")}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(ReplyFraming, OverTlsUntilCloseDeliversTheWholeBody) {
  RdSimulator simulator;
  const std::uint16_t port =
      simulator.listenHttps(Behaviour::always(raw("HTTP/1.1 200 OK\r\n\r\n<RDService/>")), makeCertificate());
  EXPECT_EQ(send("RDSERVICE", httpsUrl(port)).body, "<RDService/>");
}

TEST(ReplyFraming, HeadReplyAnnouncesALengthButHasNoBody) {
  RdSimulator simulator;
  const std::uint16_t port =
      simulator.listenHttp(Behaviour::always(raw("HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n")));
  const ClientReply reply = send("HEAD", httpUrl(port));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "");
}

// The epoll, event and timer descriptors this process holds: an I/O context's reactor makes one of each.
int reactorDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target == "anon_inode:[eventpoll]" || target == "anon_inode:[eventfd]" ||
        target == "anon_inode:[timerfd]")
      ++count;
  }
  return count;
}

// Counted by the simulator while the request is in flight, against the count just before it was sent.
int reactorDescriptorsAddedBy(const std::string& scheme) {
  RdSimulator simulator;
  std::atomic<int> during{0};
  Behaviour counting = Behaviour::ready();
  counting.handler = [&during, inner = counting.handler](const testsupport::RecordedRequest& request) {
    during = reactorDescriptors();
    return inner(request);
  };
  const bool tls = scheme == "https";
  const std::uint16_t port =
      tls ? simulator.listenHttps(counting, makeCertificate()) : simulator.listenHttp(counting);
  const int before = reactorDescriptors();
  send("RDSERVICE", tls ? httpsUrl(port) : httpUrl(port));
  return during - before;
}

TEST(Connection, BuildsNoIoContextOverHttpOrHttps) {
  EXPECT_EQ(reactorDescriptorsAddedBy("http"), 0);
  EXPECT_EQ(reactorDescriptorsAddedBy("https"), 0);
  // Proves that the count sees a reactor.
  const int before = reactorDescriptors();
  boost::asio::io_context io;
  boost::asio::steady_timer timer(io);
  EXPECT_GT(reactorDescriptors(), before);
}

}  // namespace
}  // namespace quorvane::platform::client
