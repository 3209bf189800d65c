// Presets of simulated RD service behaviour, each a handler built from simpler ones.
#include "support/Behaviour.hpp"

#include <atomic>
#include <memory>
#include <utility>

namespace quorvane::testsupport {

// Wraps every reply of then, keeping its accept action.
static Behaviour adjusted(Behaviour then, std::function<void(Reply&)> adjust) {
  Handler inner = std::move(then.handler);
  then.handler = [inner = std::move(inner), adjust = std::move(adjust)](const RecordedRequest& request) {
    Reply reply = inner(request);
    adjust(reply);
    return reply;
  };
  return then;
}

Behaviour Behaviour::ready() { return rdService(Reply::discovery("READY"), Reply::capture()); }

Behaviour Behaviour::notReady() { return rdService(Reply::discovery("NOTREADY"), Reply::capture()); }

Behaviour Behaviour::rdService(Reply discovery, Reply capture) {
  return {[discovery = std::move(discovery), capture = std::move(capture)](const RecordedRequest& request) {
    if (request.method == "RDSERVICE") return discovery;
    if (request.method == "CAPTURE") return capture;
    Reply refused;
    refused.status = 405;
    return refused;
  }};
}

Behaviour Behaviour::always(Reply reply) {
  return {[reply = std::move(reply)](const RecordedRequest&) { return reply; }};
}

Behaviour Behaviour::status(unsigned status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return always(std::move(reply));
}

Behaviour Behaviour::redirect(unsigned status, std::string location) {
  Reply reply;
  reply.status = status;
  reply.headers.push_back({"Location", std::move(location)});
  return always(std::move(reply));
}

Behaviour Behaviour::unavailableFirst(std::size_t count, std::optional<std::string> retryAfter,
                                      Behaviour then, unsigned status) {
  Reply unavailable;
  unavailable.status = status;
  if (retryAfter) unavailable.headers.push_back({"Retry-After", *retryAfter});
  // Handlers run on several simulator threads, so the count of requests so far is atomic.
  auto seen = std::make_shared<std::atomic<std::size_t>>(0);
  Handler inner = std::move(then.handler);
  then.handler = [=, inner = std::move(inner)](const RecordedRequest& request) {
    if (seen->fetch_add(1) < count) return unavailable;
    return inner(request);
  };
  return then;
}

Behaviour Behaviour::delayed(std::chrono::milliseconds delay, Behaviour then) {
  return adjusted(std::move(then), [delay](Reply& reply) { reply.delay = delay; });
}

Behaviour Behaviour::encoded(BodyCoding coding, std::string contentEncoding, Behaviour then) {
  return adjusted(std::move(then), [coding, contentEncoding = std::move(contentEncoding)](Reply& reply) {
    if (reply.body.empty()) return;
    reply.body = encodeBody(reply.body, coding);
    reply.headers.push_back({"Content-Encoding", contentEncoding});
  });
}

Behaviour Behaviour::withAction(ReplyAction action, Behaviour then) {
  return adjusted(std::move(then), [action](Reply& reply) { reply.action = action; });
}

Behaviour Behaviour::closeOnAccept() { return {ready().handler, AcceptAction::Close}; }

Behaviour Behaviour::holdOnAccept() { return {ready().handler, AcceptAction::Hold}; }

}  // namespace quorvane::testsupport
