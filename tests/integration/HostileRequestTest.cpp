// Requests built to break the running program: each gets its clear answer, and the program goes on serving.
#include "WebBridge.hpp"
#include "support/FreeLoopbackPort.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::testsupport {
namespace {

constexpr std::size_t kHeadBound = 8 * 1024;

std::string chunkedCapture(const std::string& extraHead, const std::string& chunks) {
  return "POST /bridge/capture HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/xml\r\n"
         "Transfer-Encoding: chunked\r\n" +
         extraHead + "\r\n" + chunks;
}

// One chunk holding the PID options, then the last chunk, the trailer section and its end.
std::string withTrailers(const std::string& trailers, const std::string& extraHead = "") {
  return chunkedCapture(extraHead, "d\r\n<PidOptions/>\r\n0\r\n" + trailers + "\r\n");
}

std::string trailerFields(std::size_t count, std::size_t valueBytes) {
  std::string fields;
  for (std::size_t i = 0; i < count; ++i)
    fields += "X-T" + std::to_string(i) + ": " + std::string(valueBytes, 'a') + "\r\n";
  return fields;
}

// Chunks of one byte each, every one with an extension of `extensionBytes`.
std::string extendedChunks(std::size_t count, std::size_t extensionBytes) {
  std::string chunks;
  for (std::size_t i = 0; i < count; ++i) chunks += "1;x=" + std::string(extensionBytes, 'e') + "\r\nx\r\n";
  return chunkedCapture("", chunks + "0\r\n\r\n");
}

std::string withTransferCoding(const std::string& codings) {
  return "POST /bridge/capture HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: " + codings +
         "\r\n\r\nd\r\n<PidOptions/>\r\n0\r\n\r\n";
}

std::string getWithTarget(const std::string& target, const std::string& host) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

struct HostileCase {
  const char* name;
  std::string request;
  int status;
  // Refusals of the framing close the connection, since what follows on it cannot be told apart.
  bool closes;
  std::optional<std::string> body = std::nullopt;
};

// The answer, or status 0 when the connection ended without one, so that every row is judged.
HttpAnswer answerTo(std::uint16_t port, const std::string& request) {
  try {
    return exchangeRaw(port, request);
  } catch (const std::exception& failure) {
    ADD_FAILURE() << "no answer: " << failure.what();
    return {};
  }
}

constexpr const char* kNoDevice = "<error>RD CAPTURE failed: Scan completed with no device found.</error>";

TEST(HostileRequest, GetsItsAnswerAndLeavesTheProgramServing) {
  const HostileCase cases[] = {
      {"trailer value of 65,535 bytes", withTrailers("X-T: " + std::string(65535, 'a') + "\r\n"), 431, true},
      {"trailer name of 70,000 bytes", withTrailers(std::string(70000, 'N') + ": v\r\n"), 431, true},
      {"trailer fields past the head bound together",
       withTrailers(trailerFields(kHeadBound / 1000 + 1, 1000)), 431, true},
      {"head and trailers past the bound together, each within it",
       withTrailers(trailerFields(1, kHeadBound / 2), "X-Head: " + std::string(kHeadBound / 2, 'h') + "\r\n"),
       431, true},
      {"chunk extension of 1 MB",
       chunkedCapture("", "d;x=" + std::string(1 << 20, 'e') + "\r\n<PidOptions/>\r\n0\r\n\r\n"), 431, true},
      {"chunk extensions past the head bound together", extendedChunks(kHeadBound / 1000 + 1, 1000), 431,
       true},
      {"small trailer", withTrailers("X-T: 1\r\n"), 500, false, kNoDevice},
      {"trailer naming another origin", withTrailers("Origin: http://evil.example\r\n"), 500, false,
       kNoDevice},
      {"trailer naming a second host", withTrailers("Host: evil.example\r\n"), 500, false, kNoDevice},
      {"final coding not chunked", withTransferCoding("xchunked"), 400, true},
      {"gzip alone", withTransferCoding("gzip"), 400, true},
      {"chunked, then gzip", withTransferCoding("chunked, gzip"), 400, true},
      {"gzip, then chunked", withTransferCoding("gzip, chunked"), 501, true},
      {"identity, then chunked", withTransferCoding("identity, chunked"), 501, true},
      {"gzip and chunked on two lines", withTransferCoding("gzip\r\nTransfer-Encoding: chunked"), 501, true},
      {"chunked twice", withTransferCoding("chunked, chunked"), 400, true},
      {"chunked alone, in capitals", withTransferCoding("Chunked"), 500, false, kNoDevice},
      {"transfer coding on HTTP/1.0",
       "POST /bridge/capture HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\nd\r\n<PidOptions/>\r\n0\r\n\r\n",
       400, true},
      {"absolute form naming another host", getWithTarget("http://evil.example/bridge/health", "localhost"),
       403, false, "Invalid Host header"},
      {"absolute form naming this host", getWithTarget("http://localhost/bridge/health", "evil.example"), 200,
       false, "OK"},
  };
  const WebBridge bridge = startWebBridge(freeLoopbackPort());
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpAnswer answer = answerTo(bridge.port, c.request);
    EXPECT_EQ(answer.status, c.status);
    if (c.closes) {
      EXPECT_EQ(answer.header("Connection"), "close");
    }
    if (c.body) {
      EXPECT_EQ(answer.body, *c.body);
    }
    const HttpAnswer health = answerTo(bridge.port, getWithTarget("/bridge/health", "localhost"));
    ASSERT_EQ(health.status, 200) << bridge.process->output();
    EXPECT_EQ(health.body, "OK");
  }
}

}  // namespace
}  // namespace quorvane::testsupport
