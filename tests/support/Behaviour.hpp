// How one simulated port answers: a per-request callback, plus presets that build the usual RD service
// faults.
#pragma once

#include "support/BodyCoding.hpp"
#include "support/RecordedRequest.hpp"
#include "support/Reply.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::testsupport {

enum class AcceptAction {
  Serve,  // read requests (after the TLS handshake on HTTPS ports) and answer them
  Close,  // close right after accept: no handshake, no read
  Hold,   // accept and never read or answer, until the simulator stops
};

// Called on a simulator thread for each complete request; it must not block (use Reply::delay to wait).
using Handler = std::function<Reply(const RecordedRequest&)>;

struct Behaviour {
  Handler handler;
  AcceptAction onAccept = AcceptAction::Serve;

  // Discovery READY with both interfaces; capture errCode="0".
  static Behaviour ready();
  // Discovery NOTREADY with both interfaces; capture as ready().
  static Behaviour notReady();
  // "RDSERVICE" gets discovery, "CAPTURE" gets capture, any other method 405 without a body.
  static Behaviour rdService(Reply discovery, Reply capture);
  // The same reply to every request, whatever its method.
  static Behaviour always(Reply reply);
  // Every request gets this status with this body.
  static Behaviour status(unsigned status, std::string body = {});
  // Every request gets a redirect to location.
  static Behaviour redirect(unsigned status, std::string location);
  // The first count requests get status (503 or 429) with "Retry-After" when given; later ones go to then.
  static Behaviour unavailableFirst(std::size_t count, std::optional<std::string> retryAfter, Behaviour then,
                                    unsigned status = 503);
  // Every reply of then waits delay before it goes out.
  static Behaviour delayed(std::chrono::milliseconds delay, Behaviour then = ready());
  // Every non-empty reply body of then is encoded with coding and labelled with contentEncoding.
  static Behaviour encoded(BodyCoding coding, std::string contentEncoding, Behaviour then = ready());
  // Every reply of then ends as action says (ResetMidReply, Hold, ...).
  static Behaviour withAction(ReplyAction action, Behaviour then = ready());
  static Behaviour closeOnAccept();
  static Behaviour holdOnAccept();
};

}  // namespace quorvane::testsupport
