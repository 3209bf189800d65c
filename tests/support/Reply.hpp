// What the simulated RD service answers to one request, and how the connection ends.
#pragma once

#include "support/HeaderField.hpp"
#include "support/RdDocuments.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testsupport {

enum class ReplyAction {
  Send,           // the whole reply, then keep-alive as the request asks
  Hold,           // no answer at all; the connection stays open until the simulator stops
  Close,          // close the connection without a byte of answer
  Reset,          // reset the connection (RST) without a byte of answer
  CloseMidReply,  // the head and half the body, then close
  ResetMidReply,  // the head and half the body (half the head when there is no body), then reset
};

struct Reply {
  unsigned status = 200;
  // Empty: the standard reason phrase of the status.
  std::string reason;
  // Sent in this order. "Content-Length" is added unless a Content-Length or Transfer-Encoding header is
  // here.
  std::vector<HeaderField> headers;
  std::string body;
  std::chrono::milliseconds delay{0};
  ReplyAction action = ReplyAction::Send;
  // Close the connection after the reply even when the client asked for keep-alive.
  bool closeAfter = false;
  // When set, these bytes are the whole reply, sent as they are instead of the fields above.
  std::optional<std::string> raw;

  // A reply with "Content-Type: text/xml".
  static Reply xml(std::string body, unsigned status = 200);
  // The discovery document with the given status attribute and interfaces (drop one to make it incomplete).
  static Reply discovery(std::string_view status = "READY",
                         const std::vector<RdInterface>& interfaces = standardInterfaces());
  // The capture result document.
  static Reply capture(std::string_view errCode = "0",
                       std::optional<std::string_view> errInfo = std::string_view("Capture Success"));
};

}  // namespace quorvane::testsupport
