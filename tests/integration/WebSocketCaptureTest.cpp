// Captures over the running program's WebSocket listener against a simulated RD service: how requests are
// read, what the replies hold, and how captures share the pool of five.
#include "WebSocketBridge.hpp"
#include "support/FreeLoopbackPort.hpp"
#include "support/RdDocuments.hpp"
#include "support/RdSimulator.hpp"
#include "support/WebSocketClient.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <thread>

namespace quorvane::testsupport {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kInvalid =
    R"({"status":500,"errorCode":500,"body":"Invalid request format","errorInfo":"Invalid request format"})";
constexpr const char* kNoDevice =
    R"({"status":500,"errorCode":500,"body":"Scan completed with no device found.","errorInfo":"Scan completed with no device found."})";

std::vector<RecordedRequest> captures(const RdSimulator& simulator) {
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : simulator.requests()) {
    if (request.method == "CAPTURE") found.push_back(request);
  }
  return found;
}

std::string textOf(WebSocketClient& client) {
  const WebSocketEvent event = client.next(kWait);
  EXPECT_EQ(event.kind, WebSocketEvent::Kind::Text) << "close code " << event.closeCode;
  return event.text;
}

// The reply to the simulator's usual capture document; the escapes of its body are another test's matter.
void expectSuccessReply(const std::string& reply) {
  EXPECT_THAT(reply, StartsWith(R"({"status":200,"errorCode":0,"body":"<?xml version=\"1.0\")"));
  EXPECT_THAT(reply, EndsWith(R"(</PidData>\n","errorInfo":"Capture Success"})"));
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(WebSocketCapture, RequestsAreReadByTheLenientRules) {
  struct Case {
    const char* name;
    std::string message;
    // Absent: the request is unreadable.
    std::optional<std::string> forwarded;
  };
  const Case cases[] = {
      {"empty object", "{}", std::nullopt},
      {"empty text", "", std::nullopt},
      {"array", R"([{"pidXml":"x"}])", std::nullopt},
      {"string", R"("pidXml")", std::nullopt},
      {"unclosed object", R"({"pidXml":"x")", std::nullopt},
      {"name given twice", R"({"pidXml":"a","pidXml":"b"})", std::nullopt},
      {"name in other letter case", R"({"PidXml":"x"})", std::nullopt},
      {"pidXml a number", R"({"pidXml":5})", std::nullopt},
      {"pidXml true", R"({"pidXml":true})", std::nullopt},
      {"pidXml null", R"({"pidXml":null})", std::nullopt},
      {"pidXml an object", R"({"pidXml":{"a":"b"}})", std::nullopt},
      {"pidXml an array", R"({"pidXml":["x"]})", std::nullopt},
      {"raw line feed in a string", "{\"pidXml\":\"a\nb\"}", std::nullopt},
      {"unknown escape", R"({"pidXml":"a\qb"})", std::nullopt},
      {"text before the object", R"(x{"pidXml":"x"})", std::nullopt},
      {"nested deeper than any bound", R"({"a":)" + nested(100000) + R"(,"pidXml":"x"})", std::nullopt},
      {"two objects: the first counts", R"({"pidXml":"first"}{"pidXml":"second"})", "first"},
      {"single quotes", R"({'pidXml':'<Opts env="P"/>'})", R"(<Opts env="P"/>)"},
      {"unquoted name", R"({pidXml:"x"})", "x"},
      {"unquoted text value", "{pidXml:  <PidOptions>  }", "<PidOptions>"},
      {"semicolon separators", R"({"txnId":"1";"pidXml":"x"})", "x"},
      {"comma before the closing brace", R"({"pidXml":"x",})", "x"},
      {"pidXml the quoted text true", R"({"pidXml":"true"})", "true"},
      {"escapes", R"({"pidXml":"q\"a\'s\\l\nt\tu\u00e9\/\ud83d\ude00"})",
       "q\"a's\\l\nt\tu\xC3\xA9/\xF0\x9F\x98\x80"},
      {"empty pidXml", R"({"pidXml":""})", ""},
      {"blanks and control characters around tokens", "\t\r\n {\x01\"pidXml\" : \"x\" \x1f}", "x"},
      {"a NUL ends the text", std::string("{\"pidXml\":\"x\"}\0{", 16), "x"},
      {"txnId null", R"({"txnId":null,"pidXml":"x"})", "x"},
      {"txnId a number", R"({"txnId":12,"pidXml":"x"})", "x"},
      {"txnId an object", R"({"txnId":{"a":[1,,2,]},"pidXml":"x"})", "x"},
      {"nested within the bound", R"({"a":)" + nested(50) + R"(,"pidXml":"x"})", "x"},
  };
  RdSimulator simulator;
  const WebSocketBridge bridge = startWebSocketBridge(simulator.listenHttp(Behaviour::ready()));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  // One connection throughout: no request, however malformed, closes it.
  WebSocketClient client(bridge.port);
  std::size_t captured = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.sendText(c.message);
    const std::string reply = textOf(client);
    if (!c.forwarded) {
      EXPECT_EQ(reply, kInvalid);
      EXPECT_EQ(captures(simulator).size(), captured);
      continue;
    }
    expectSuccessReply(reply);
    ASSERT_EQ(captures(simulator).size(), ++captured);
    EXPECT_EQ(captures(simulator).back().body, *c.forwarded);
  }
  EXPECT_EQ(bridge.process->process().output(OutputStream::Stderr), "");
}

TEST(WebSocketCapture, RepliesCarryTheForwardResultWithTheWritingRulesEscapes) {
  const std::string awkward =
      "<PidData><Resp errCode=\"7\"/><t>\"q\" \\ \n\t\r\b\f\x01 &amp; / \x7F "
      "\xC3\xA9 \xE2\x80\xA8\xE2\x80\xA9 ' =</t></PidData>";
  const Reply notFound =
      Reply::xml(R"(<PidData><Resp errCode="710" errInfo="Device not ready"/></PidData>)", 404);
  Reply reset = Reply::capture();
  reset.action = ReplyAction::Reset;
  struct Case {
    const char* name;
    Behaviour behaviour;
    std::string reply;
  };
  const Case cases[] = {
      {"escapes for quotes, backslashes and control characters only, U+2028 and U+2029 escaped",
       Behaviour::rdService(Reply::discovery(), Reply::xml(awkward)),
       "{\"status\":200,\"errorCode\":7,\"body\":\"<PidData><Resp errCode=\\\"7\\\"/><t>\\\"q\\\" \\\\ "
       "\\n\\t\\r\\b\\f\\u0001 &amp; / \x7F \xC3\xA9 \\u2028\\u2029 ' =</t></PidData>\",\"errorInfo\":null}"},
      {"an error status and code of the RD service", Behaviour::rdService(Reply::discovery(), notFound),
       R"({"status":404,"errorCode":710,"body":")" +
           std::string(R"(<PidData><Resp errCode=\"710\" errInfo=\"Device not ready\"/></PidData>)") +
           R"(","errorInfo":"Device not ready"})"},
      {"a forward that fails", Behaviour::rdService(Reply::discovery(), reset),
       R"({"status":500,"errorCode":500,"body":"RD CAPTURE failed: ","errorInfo":"RD CAPTURE failed"})"},
      {"no ready service", Behaviour::notReady(), kNoDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RdSimulator simulator;
    const WebSocketBridge bridge = startWebSocketBridge(simulator.listenHttp(c.behaviour));
    ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
    WebSocketClient client(bridge.port);
    client.sendText(R"({"pidXml":"<PidOptions/>"})");
    EXPECT_EQ(textOf(client), c.reply);
  }
}

TEST(WebSocketCapture, AddressesThatFormNoUriAreAnsweredAsRdServiceErrors) {
  RdSimulator simulator;
  const std::vector<RdInterface> interfaces = {{"DEVICEINFO", "/rd/info"}, {"CAPTURE", "/rd/cap ture"}};
  const WebSocketBridge capturePath = startWebSocketBridge(
      simulator.listenHttp(Behaviour::rdService(Reply::discovery("READY", interfaces), Reply::capture())));
  ASSERT_TRUE(capturePath.process->started()) << capturePath.process->output();
  WebSocketClient client(capturePath.port);
  client.sendText(R"({"pidXml":"x"})");
  EXPECT_THAT(textOf(client),
              StartsWith(R"({"status":500,"errorCode":500,"body":"RD service error: Illegal character)"));
  EXPECT_TRUE(captures(simulator).empty());
}

bool isDirectoryEntry(const std::string& name) { return name == "." || name == ".."; }

// The names the operating system holds for the process's threads (cut to 15 characters).
std::vector<std::string> threadNames(pid_t pid) {
  std::vector<std::string> names;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    if (isDirectoryEntry(entry->d_name)) continue;
    std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::size_t countStartingWith(const std::vector<std::string>& names, std::string_view prefix) {
  return static_cast<std::size_t>(std::count_if(
      names.begin(), names.end(), [prefix](const std::string& n) { return n.starts_with(prefix); }));
}

// Captures that wait `delay` at the RD service, each answered with its own PID options as errInfo.
Behaviour slowCaptures(std::chrono::milliseconds delay, std::string_view fast = {}) {
  return {[delay, fast = std::string(fast)](const RecordedRequest& request) {
    if (request.method == "RDSERVICE") return Reply::discovery();
    Reply reply = Reply::capture("0", request.body);
    if (request.body != fast) reply.delay = delay;
    return reply;
  }};
}

TEST(WebSocketCapture, FiveCapturesRunAtOnceAndTheSixthWaitsForOneOfThem) {
  RdSimulator simulator;
  const WebSocketBridge bridge =
      startWebSocketBridge(simulator.listenHttp(slowCaptures(std::chrono::seconds(4))));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  std::vector<std::unique_ptr<WebSocketClient>> clients;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(std::make_unique<WebSocketClient>(bridge.port));
    clients.back()->sendText(R"({"pidXml":"p)" + std::to_string(i) + R"("})");
  }
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (captures(simulator).size() < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // No capture has finished yet, so the sixth cannot have started.
  EXPECT_EQ(captures(simulator).size(), 5u);
  const std::vector<std::string> names = threadNames(bridge.process->process().pid());
  EXPECT_EQ(countStartingWith(names, "pool-1-thread-"), 5u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(countStartingWith(names, "pool-1-thread-" + std::to_string(i)), 1u);
  // Beside them: one listener thread, one checker and one decoding worker per processor (names cut to 15).
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(countStartingWith(names, "WebSocketWorker"), static_cast<std::size_t>(CPU_COUNT(&allowed)));
  EXPECT_EQ(countStartingWith(names, "WebSocketSelect"), 1u);
  EXPECT_EQ(countStartingWith(names, "connectionLostC"), 1u);
  for (auto& client : clients) EXPECT_THAT(textOf(*client), HasSubstr(R"("status":200)"));
  EXPECT_EQ(captures(simulator).size(), 6u);
}

TEST(WebSocketCapture, RepliesLeaveInTheOrderTheirCapturesFinish) {
  RdSimulator simulator;
  const WebSocketBridge bridge =
      startWebSocketBridge(simulator.listenHttp(slowCaptures(std::chrono::milliseconds(1500), "fast")));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  WebSocketClient client(bridge.port);
  client.sendText(R"({"pidXml":"slow"})");
  client.sendText(R"({"pidXml":"fast"})");
  EXPECT_THAT(textOf(client), HasSubstr(R"("errorInfo":"fast")"));
  EXPECT_THAT(textOf(client), HasSubstr(R"("errorInfo":"slow")"));
}

TEST(WebSocketCapture, ConnectionClosedDuringACaptureLeavesOneStandardErrorLine) {
  RdSimulator simulator;
  const WebSocketBridge bridge =
      startWebSocketBridge(simulator.listenHttp(slowCaptures(std::chrono::milliseconds(800))));
  ASSERT_TRUE(bridge.process->started()) << bridge.process->output();
  {
    WebSocketClient client(bridge.port);
    client.sendText(R"({"pidXml":"x"})");
    ASSERT_TRUE(simulator.waitForRequests(1, kWait));
    client.drop();
  }
  EXPECT_TRUE(bridge.process->process().waitForLine("WebSocket sendResponse error: null", kWait,
                                                    OutputStream::Stderr));
  // The capture ran to its end all the same.
  EXPECT_EQ(captures(simulator).size(), 1u);
  EXPECT_EQ(bridge.process->process().output(OutputStream::Stderr), "WebSocket sendResponse error: null\n");
}

}  // namespace
}  // namespace quorvane::testsupport
