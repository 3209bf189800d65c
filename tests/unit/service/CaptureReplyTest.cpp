// Reading the RD service's capture reply into a forwarding result.
#include "service/impl/CaptureReply.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::service::impl {
namespace {

using Text = std::optional<std::string>;

void expectFailure(const model::ForwardResult& result) {
  EXPECT_EQ(result.getStatus(), 500);
  EXPECT_EQ(result.getErrorCode(), 500);
  EXPECT_EQ(result.getErrroInfo(), Text("RD CAPTURE failed"));
  EXPECT_EQ(result.getBody(), "RD CAPTURE failed: ");
}

TEST(CaptureReply, FailureResultIsExactlyTheFixedOne) { expectFailure(captureFailure()); }

struct Read {
  const char* name;
  int status;
  std::string reply;
  int errorCode;
  Text errInfo;
};

TEST(CaptureReply, FirstRespByLocalNameGivesTheReplyResult) {
  const Read cases[] = {
      {"resp then more", 200,
       "<PidData><Resp errCode=\"0\" errInfo=\"Capture Success\" fCount=\"1\"/><DeviceInfo "
       "dpId=\"x\"/></PidData>",
       0, "Capture Success"},
      {"resp as root", 200, "<Resp errCode=\"720\" errInfo=\"Device not ready\"/>", 720, "Device not ready"},
      {"error status kept", 500, "<PidData><Resp errCode=\"0\" errInfo=\"\"/></PidData>", 0, ""},
      {"nested deeper", 200, "<a><b><c><Resp errCode=\"1\" errInfo=\"i\"/></c></b></a>", 1, "i"},
      {"prefixed element", 200,
       "<p:PidData xmlns:p=\"urn:p\"><p:Resp errCode=\"2\" errInfo=\"i\"/></p:PidData>", 2, "i"},
      {"default namespace", 200, "<PidData xmlns=\"urn:p\"><Resp errCode=\"3\" errInfo=\"i\"/></PidData>", 3,
       "i"},
      {"prefixed attributes", 200, "<Resp xmlns:q=\"urn:q\" q:errCode=\"4\" q:errInfo=\"i\"/>", 4, "i"},
      {"first of two", 200,
       "<r><Resp errCode=\"5\" errInfo=\"first\"/><Resp errCode=\"6\" errInfo=\"second\"/></r>", 5, "first"},
      {"other case is another name",
       200,
       "<r><resp errCode=\"9\"/><RESP errCode=\"9\"/><Resp errCode=\"7\"/></r>",
       7,
       {}},
      {"no errInfo is absent", 200, "<Resp errCode=\"0\"/>", 0, {}},
      {"truncated after resp", 200, "<PidData><Resp errCode=\"0\" errInfo=\"ok\"/><Data type=", 0, "ok"},
      {"malformed after resp", 200, "<PidData><Resp errCode=\"0\" errInfo=\"ok\"></Wrong>", 0, "ok"},
      {"internal entity expanded", 200,
       "<!DOCTYPE r [<!ENTITY m \"done\">]><r><Resp errCode=\"0\" errInfo=\"&m;\"/></r>", 0, "done"},
      {"declared encoding changes nothing", 200,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Resp errCode=\"0\" errInfo=\"caf\xC3\xA9\"/>", 0,
       "caf\xC3\xA9"},
      {"replacement characters kept", 200, "<Resp errCode=\"0\" errInfo=\"\xEF\xBF\xBD\"/>\xEF\xBF\xBD", 0,
       "\xEF\xBF\xBD"},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.name);
    const model::ForwardResult result = readCaptureReply(c.status, c.reply);
    EXPECT_EQ(result.getStatus(), c.status);
    EXPECT_EQ(result.getErrorCode(), c.errorCode);
    EXPECT_EQ(result.getErrroInfo(), c.errInfo);
    EXPECT_EQ(result.getBody(), c.reply);
  }
}

TEST(CaptureReply, ErrCodeIsReadStrictlyAsA32BitDecimal) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"-1", -1},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999999999999", {}},
      {" 0", {}},
      {"0 ", {}},
      {"0.5", {}},
      {"", {}},
      {"+", {}},
      {"+-1", {}},
      {"0x10", {}},
      {"1e3", {}},
      {"\xD9\xA1", {}},
  };
  for (const auto& [errCode, expected] : cases) {
    SCOPED_TRACE(errCode);
    const model::ForwardResult result =
        readCaptureReply(200, std::string("<Resp errCode=\"") + errCode + "\" errInfo=\"i\"/>");
    if (!expected) {
      expectFailure(result);
      continue;
    }
    EXPECT_EQ(result.getErrorCode(), *expected);
    EXPECT_EQ(result.getStatus(), 200);
  }
}

std::string bomb() {
  std::string dtd = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    dtd += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) dtd += "&l" + std::to_string(level - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]><r>&l9;<Resp errCode=\"0\"/></r>";
}

TEST(CaptureReply, RepliesWithoutAReadableRespGiveTheFailureResult) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"html", "<html><body><h1>Internal error</h1></body></html>"},
      {"plain text", "RD service busy"},
      {"no errCode", "<PidData><Resp errInfo=\"x\"/></PidData>"},
      {"malformed before resp", "<PidData><<Resp errCode=\"0\"/></PidData>"},
      {"unbound prefix", "<p:Resp errCode=\"0\"/>"},
      {"unbound prefix on an ancestor", "<x:PidData><Resp errCode=\"0\"/></x:PidData>"},
      {"truncated before resp", "<PidData><Res"},
      {"entity bomb before resp", bomb()},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    expectFailure(readCaptureReply(200, reply));
  }
}

}  // namespace
}  // namespace quorvane::service::impl
