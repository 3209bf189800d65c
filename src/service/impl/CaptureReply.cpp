// The reply is read namespace-aware and only as far as its first Resp start tag, so whatever the RD service
// puts after it (or fails to put, in a truncated reply) cannot spoil a result it has already given.
#include "service/impl/CaptureReply.hpp"

#include "util/ExpatParser.hpp"

#include <expat.h>

#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace quorvane::service::impl {
namespace {

struct Resp {
  XML_Parser parser = nullptr;
  bool found = false;
  std::optional<std::string> errCode;
  std::optional<std::string> errInfo;
};

// Names reach the handler as "<namespace URI>\n<local name>" or as the bare local name.
std::string_view localName(const XML_Char* name) {
  const char* separator = std::strrchr(name, '\n');
  return separator == nullptr ? name : separator + 1;
}

void onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& resp = *static_cast<Resp*>(data);
  if (localName(name) != "Resp") return;
  for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
    const std::string_view attribute = localName(pair[0]);
    if (attribute == "errCode" && !resp.errCode) resp.errCode = pair[1];
    if (attribute == "errInfo" && !resp.errInfo) resp.errInfo = pair[1];
  }
  resp.found = true;
  XML_StopParser(resp.parser, XML_FALSE);
}

Resp findResp(std::string_view text) {
  util::ExpatParser parser(util::ExpatParser::Namespaces::On);
  Resp resp;
  resp.parser = parser.handle();
  XML_SetUserData(parser.handle(), &resp);
  XML_SetStartElementHandler(parser.handle(), onStart);
  parser.parse(text);
  return resp;
}

// An optional sign and one or more decimal digits, nothing else, within the 32-bit signed range.
std::optional<std::int32_t> parseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const long long limit = negative ? -static_cast<long long>(std::numeric_limits<std::int32_t>::min())
                                   : std::numeric_limits<std::int32_t>::max();
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

model::ForwardResult captureFailure() {
  return model::ForwardResult(500, 500, "RD CAPTURE failed", "RD CAPTURE failed: ");
}

model::ForwardResult readCaptureReply(std::int32_t status, std::string replyText) {
  Resp resp;
  try {
    resp = findResp(replyText);
  } catch (const std::runtime_error&) {
    return captureFailure();
  }
  if (!resp.found || !resp.errCode) return captureFailure();
  const std::optional<std::int32_t> errorCode = parseDecimal(*resp.errCode);
  if (!errorCode) return captureFailure();
  return model::ForwardResult(status, *errorCode, std::move(resp.errInfo), std::move(replyText));
}

}  // namespace quorvane::service::impl
