// The simulator's record and its faults, checked on the wire, since every client test trusts both.
#include "support/RdSimulator.hpp"

#include "WireClient.hpp"
#include "support/BodyCoding.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

namespace quorvane::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr auto kQuiet = 300ms;
constexpr auto kLongWait = 10s;

TEST(RdSimulator, RecordsEveryRequestInOrderWithItsWireDetails) {
  RdSimulator simulator;
  std::uint16_t plain = simulator.listenHttp(Behaviour::ready());
  std::uint16_t secure = simulator.listenHttps(Behaviour::ready(), makeCertificate());
  std::uint16_t unused = simulator.listenHttp(Behaviour::ready());

  PlainClient client(plain);
  client.send(requestText("RDSERVICE", "/", "", "x-Mixed-CASE: One\r\nContent-Type: text/xml\r\n"));
  WireResponse discovery = client.readReply();
  client.send(requestText("CAPTURE", "/rd/capture?x=1", std::string("<P>\xff\0\xc3\xa9</P>", 11)));
  WireResponse capture = client.readReply();
  client.send(requestText("GET", "/other"));
  WireResponse other = client.readReply();
  WireResponse overTls = tlsExchange(secure, requestText("CAPTURE", "/rd/capture", "<PidOptions/>"));

  EXPECT_NE(discovery.body().find("status=\"READY\""), std::string::npos);
  EXPECT_NE(capture.body().find("errCode=\"0\""), std::string::npos);
  EXPECT_EQ(other.result_int(), 405);
  EXPECT_NE(overTls.body().find("<Resp"), std::string::npos);

  std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "RDSERVICE");
  EXPECT_EQ(requests[0].target, "/");
  EXPECT_EQ(requests[0].headers, (std::vector<HeaderField>{{"Host", "127.0.0.1"},
                                                           {"x-Mixed-CASE", "One"},
                                                           {"Content-Type", "text/xml"},
                                                           {"Content-Length", "0"}}));
  EXPECT_EQ(requests[1].method, "CAPTURE");
  EXPECT_EQ(requests[1].target, "/rd/capture?x=1");
  EXPECT_EQ(requests[1].body, std::string("<P>\xff\0\xc3\xa9</P>", 11));
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[3].body, "<PidOptions/>");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].port, plain);
    EXPECT_FALSE(requests[i].tls);
    EXPECT_EQ(requests[i].connection, requests[0].connection) << "keep-alive must reuse the connection";
  }
  EXPECT_EQ(requests[3].port, secure);
  EXPECT_TRUE(requests[3].tls);
  EXPECT_NE(requests[3].connection, requests[0].connection);
  EXPECT_EQ(simulator.connectionCount(plain), 1u);
  EXPECT_EQ(simulator.connectionCount(secure), 1u);
  EXPECT_EQ(simulator.connectionCount(unused), 0u);
}

TEST(RdSimulator, RecordsEveryRequestOfConcurrentClients) {
  constexpr int kClients = 8;
  constexpr int kRequestsEach = 10;
  RdSimulator simulator;
  std::uint16_t port = simulator.listenHttp(Behaviour::ready());
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([port, c] {
      for (int r = 0; r < kRequestsEach; ++r) {
        PlainClient client(port);
        client.send(requestText("RDSERVICE", "/" + std::to_string(c) + "/" + std::to_string(r)));
        client.readReply();
      }
    });
  }
  for (std::thread& client : clients) client.join();

  std::vector<RecordedRequest> requests = simulator.requests();
  ASSERT_EQ(requests.size(), std::size_t{kClients * kRequestsEach});
  EXPECT_EQ(simulator.connectionCount(port), std::size_t{kClients * kRequestsEach});
  // Each client's requests were sequential, so they must appear in its own order.
  std::vector<int> nextOf(kClients, 0);
  for (const RecordedRequest& request : requests) {
    int c = std::stoi(request.target.substr(1));
    EXPECT_EQ(request.target, "/" + std::to_string(c) + "/" + std::to_string(nextOf[c]));
    ++nextOf[c];
  }
}

struct ActionCase {
  const char* name;
  ReplyAction action;
  bool closeAfter;
  enum { Nothing, Prefix, Whole } received;
  Ending ending;
};

class ReplyActions : public testing::TestWithParam<ActionCase> {};

TEST_P(ReplyActions, EndTheConnectionAsNamed) {
  const ActionCase& row = GetParam();
  RdSimulator simulator;
  Reply reply = Reply::capture();
  reply.action = row.action;
  reply.closeAfter = row.closeAfter;
  std::uint16_t port = simulator.listenHttp(Behaviour::always(reply));
  PlainClient client(port);
  client.send(requestText("CAPTURE", "/rd/capture", "<PidOptions/>"));

  // Waiting long only where an end is expected keeps a slow machine from turning an end into "still open".
  Received received = client.readToEnd(row.ending == Ending::StillOpen ? kQuiet : kLongWait);

  ASSERT_EQ(simulator.requests().size(), 1u);
  EXPECT_EQ(received.ending, row.ending);
  const std::string whole = "</PidData>\n";
  switch (row.received) {
    case ActionCase::Nothing:
      EXPECT_EQ(received.bytes, "");
      break;
    case ActionCase::Prefix:
      EXPECT_TRUE(received.bytes.starts_with("HTTP/1.1 200 OK\r\n")) << received.bytes;
      EXPECT_FALSE(received.bytes.ends_with(whole)) << received.bytes;
      break;
    case ActionCase::Whole:
      EXPECT_TRUE(received.bytes.ends_with(whole)) << received.bytes;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    RdSimulator, ReplyActions,
    testing::Values(
        ActionCase{"Hold", ReplyAction::Hold, false, ActionCase::Nothing, Ending::StillOpen},
        ActionCase{"Close", ReplyAction::Close, false, ActionCase::Nothing, Ending::Closed},
        ActionCase{"Reset", ReplyAction::Reset, false, ActionCase::Nothing, Ending::Reset},
        ActionCase{"CloseMidReply", ReplyAction::CloseMidReply, false, ActionCase::Prefix, Ending::Closed},
        ActionCase{"ResetMidReply", ReplyAction::ResetMidReply, false, ActionCase::Prefix, Ending::Reset},
        ActionCase{"SendKeepAlive", ReplyAction::Send, false, ActionCase::Whole, Ending::StillOpen},
        ActionCase{"SendThenClose", ReplyAction::Send, true, ActionCase::Whole, Ending::Closed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RdSimulator, HoldOnAcceptReadsNothingAndStopEndsHeldConnections) {
  RdSimulator simulator;
  std::uint16_t holding = simulator.listenHttp(Behaviour::holdOnAccept());
  std::uint16_t neverAnswering = simulator.listenHttp(Behaviour::withAction(ReplyAction::Hold));
  PlainClient heldAtAccept(holding);
  PlainClient heldAfterRequest(neverAnswering);
  heldAtAccept.send(requestText("RDSERVICE", "/"));
  heldAfterRequest.send(requestText("RDSERVICE", "/"));
  ASSERT_TRUE(simulator.waitForRequests(1, kLongWait));
  EXPECT_EQ(heldAtAccept.readToEnd(kQuiet).ending, Ending::StillOpen);

  simulator.stop();

  EXPECT_NE(heldAtAccept.readToEnd(kLongWait).ending, Ending::StillOpen);
  EXPECT_NE(heldAfterRequest.readToEnd(kLongWait).ending, Ending::StillOpen);
  ASSERT_EQ(simulator.requests().size(), 1u);
  EXPECT_EQ(simulator.requests()[0].port, neverAnswering);
  EXPECT_EQ(simulator.connectionCount(holding), 1u);
}

TEST(RdSimulator, CloseOnAcceptEndsTheConnectionBeforeAnyRequest) {
  RdSimulator simulator;
  std::uint16_t port = simulator.listenHttp(Behaviour::closeOnAccept());
  PlainClient client(port);

  Received received = client.readToEnd(kLongWait);

  EXPECT_EQ(received.bytes, "");
  EXPECT_NE(received.ending, Ending::StillOpen);
  EXPECT_TRUE(simulator.requests().empty());
  EXPECT_EQ(simulator.connectionCount(port), 1u);
}

TEST(RdSimulator, UnavailableFirstAnswersTheCountedRequestsThenTheNextBehaviour) {
  RdSimulator simulator;
  std::uint16_t port = simulator.listenHttp(Behaviour::unavailableFirst(2, "2", Behaviour::ready()));
  std::vector<WireResponse> responses;
  for (int i = 0; i < 3; ++i) {
    PlainClient client(port);
    client.send(requestText("RDSERVICE", "/"));
    responses.push_back(client.readReply());
  }

  EXPECT_EQ(responses[0].result_int(), 503);
  EXPECT_EQ(responses[0]["Retry-After"], "2");
  EXPECT_EQ(responses[1].result_int(), 503);
  EXPECT_EQ(responses[2].result_int(), 200);
  EXPECT_NE(responses[2].body().find("READY"), std::string::npos);
}

std::string inflated(const std::string& bytes, int windowBits) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
  std::string out(64 * 1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "<not this framing>";
}

TEST(RdSimulator, EncodedBodiesCarryTheFramingTheirCodingNames) {
  struct Row {
    BodyCoding coding;
    const char* label;
    int windowBits;  // zlib's framing selector: 16 + 15 gzip only, 15 zlib only, -15 raw
  };
  const std::string document = Reply::discovery().body;
  for (const Row& row : {Row{BodyCoding::Gzip, "gzip", 16 + 15}, Row{BodyCoding::Zlib, "deflate", 15},
                         Row{BodyCoding::RawDeflate, "deflate", -15}}) {
    SCOPED_TRACE(row.windowBits);
    RdSimulator simulator;
    std::uint16_t port = simulator.listenHttp(Behaviour::encoded(row.coding, row.label));
    PlainClient client(port);
    client.send(requestText("RDSERVICE", "/"));
    WireResponse response = client.readReply();

    EXPECT_EQ(response["Content-Encoding"], row.label);
    EXPECT_EQ(inflated(response.body(), row.windowBits), document);
  }
}

}  // namespace
}  // namespace quorvane::testsupport
