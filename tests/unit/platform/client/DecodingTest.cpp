// Reply bodies as the caller reads them: the known codings undone, unknown ones left, and encoded bodies that
// must fail rather than pass or exhaust memory.
#include "ClientTestSupport.hpp"
#include "platform/client/ContentDecoding.hpp"
#include "support/BodyCoding.hpp"
#include "support/RdSimulator.hpp"

#include <gtest/gtest.h>

namespace quorvane::platform::client {
namespace {

using testsupport::BodyCoding;
using testsupport::encodeBody;

struct CodingCase {
  const char* name;
  BodyCoding coding;
  const char* label;
  bool decoded;
};

void PrintTo(const CodingCase& row, std::ostream* out) { *out << row.name; }

class ReplyCoding : public testing::TestWithParam<CodingCase> {};

TEST_P(ReplyCoding, ReachesTheCallerDecodedWhenTheClientKnowsIt) {
  const CodingCase& row = GetParam();
  testsupport::RdSimulator simulator;
  const std::string document = testsupport::Reply::discovery().body;
  const std::uint16_t port = simulator.listenHttp(testsupport::Behaviour::encoded(row.coding, row.label));
  const ClientReply reply = send("RDSERVICE", httpUrl(port));
  EXPECT_EQ(reply.body, row.decoded ? document : encodeBody(document, row.coding));
}

INSTANTIATE_TEST_SUITE_P(Codings, ReplyCoding,
                         testing::Values(CodingCase{"Gzip", BodyCoding::Gzip, "gzip", true},
                                         CodingCase{"XGzip", BodyCoding::Gzip, "x-gzip", true},
                                         CodingCase{"GzipInCapitals", BodyCoding::Gzip, "GZIP", true},
                                         CodingCase{"ZlibDeflate", BodyCoding::Zlib, "deflate", true},
                                         CodingCase{"RawDeflate", BodyCoding::RawDeflate, "deflate", true},
                                         CodingCase{"Identity", BodyCoding::Identity, "identity", true},
                                         CodingCase{"Unknown", BodyCoding::Gzip, "br", false},
                                         CodingCase{"UnknownCompress", BodyCoding::Zlib, "compress", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a share of its own, as each request has.
void decode(ClientReply& reply) {
  ReplyMemory memory;
  decodeContent(reply, memory);
}

ClientReply replyWith(std::string body, std::string contentEncoding) {
  return {200, {{"Content-Encoding", std::move(contentEncoding)}, {"Content-Length", "1"}}, std::move(body)};
}

TEST(ContentDecoding, UndoesStackedCodingsLastAppliedFirst) {
  ClientReply reply =
      replyWith(encodeBody(encodeBody("<RDService/>", BodyCoding::Gzip), BodyCoding::Zlib), "gzip, deflate");
  decode(reply);
  EXPECT_EQ(reply.body, "<RDService/>");
  EXPECT_EQ(reply.headers.get("Content-Encoding"), std::nullopt);
  EXPECT_EQ(reply.headers.get("Content-Length"), std::nullopt);
}

TEST(ContentDecoding, StopsAtAnUnknownCodingAndKeepsItNamed) {
  const std::string inner = "opaque-br-bytes";
  ClientReply outerUnknown = replyWith(encodeBody(inner, BodyCoding::Gzip), "gzip, br");
  decode(outerUnknown);
  EXPECT_EQ(outerUnknown.body, encodeBody(inner, BodyCoding::Gzip));

  ClientReply innerUnknown = replyWith(encodeBody(inner, BodyCoding::Gzip), "br, gzip");
  decode(innerUnknown);
  EXPECT_EQ(innerUnknown.body, inner);
  EXPECT_EQ(innerUnknown.headers.get("Content-Encoding"), "br");
}

TEST(ContentDecoding, ReadsEveryMemberOfAGzipBody) {
  ClientReply reply =
      replyWith(encodeBody("<RD", BodyCoding::Gzip) + encodeBody("Service/>", BodyCoding::Gzip), "gzip");
  decode(reply);
  EXPECT_EQ(reply.body, "<RDService/>");
}

TEST(ContentDecoding, LeavesAnEmptyBodyAlone) {
  ClientReply reply = replyWith("", "gzip");
  decode(reply);
  EXPECT_EQ(reply.body, "");
}

TEST(ContentDecoding, FailsForABodyThatIsNotInItsCoding) {
  const std::string gzip = encodeBody("<RDService status=\"READY\"/>", BodyCoding::Gzip);
  for (std::string body : {std::string("plain text, not gzip"), gzip.substr(0, gzip.size() / 2)}) {
    ClientReply reply = replyWith(body, "gzip");
    EXPECT_THROW(decode(reply), ClientError) << body.size();
  }
}

TEST(ContentDecoding, FailsForABodyThatInflatesBeyondTheBound) {
  ClientReply reply =
      replyWith(encodeBody(std::string(kMaxDecodedBodyBytes + 1, '\0'), BodyCoding::Gzip), "gzip");
  ASSERT_LT(reply.body.size(), 1024u * 1024u);
  EXPECT_THROW(decode(reply), ClientError);
}

}  // namespace
}  // namespace quorvane::platform::client
