// Locations resolve against the URI of the request they answer (RFC 9110 section 10.2.2).
#include "platform/client/RedirectTrail.hpp"

#include "platform/client/HttpClient.hpp"
#include "platform/uri/Uri.hpp"

#include <string_view>

namespace quorvane::platform::client {

static bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// RFC 9110 section 15.4: 303 asks for a GET; for 301 and 302 user agents turn only a POST into one.
static bool becomesGet(int status, const std::string& method) {
  if (status == 303) return method != "GET" && method != "HEAD";
  return (status == 301 || status == 302) && method == "POST";
}

static uri::Uri resolveLocation(const uri::Uri& base, std::string_view location) {
  try {
    return uri::resolve(base, uri::parseUri(location));
  } catch (const uri::UriSyntaxError& error) {
    throw ClientError(std::string("Redirect to an invalid location: ") + error.what());
  }
}

static ClientRequest redirected(const ClientRequest& from, int status, std::string uri) {
  ClientRequest next = from;
  next.uri = std::move(uri);
  if (!becomesGet(status, from.method)) return next;
  next.method = "GET";
  next.body.clear();
  // They described the body that is no longer sent.
  next.headers.remove("Content-Length");
  next.headers.remove("Content-Type");
  return next;
}

std::optional<Hop> RedirectTrail::follow(const Hop& from, const ClientReply& reply) {
  const std::optional<std::string_view> location = reply.headers.get("Location");
  if (!isRedirectStatus(reply.status) || !location) return std::nullopt;
  if (++count_ > kMaxRedirects)
    throw ClientError("More than " + std::to_string(kMaxRedirects) + " redirects");
  Target target = makeTarget(resolveLocation(from.target.uri, *location));
  std::string uri = uri::toString(target.uri);
  if (!visited_.insert(uri).second) throw ClientError("Circular redirect to " + uri);
  return Hop{redirected(from.request, reply.status, std::move(uri)), std::move(target)};
}

}  // namespace quorvane::platform::client
