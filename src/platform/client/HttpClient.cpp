// The request loop with its re-send rule and its cookies. Redirects are followed outside the re-send rule,
// so every request a redirect leads to gets its own re-send; decoding comes last, for the one reply the
// caller reads.
#include "platform/client/HttpClient.hpp"

#include "platform/client/Connection.hpp"
#include "platform/client/ContentDecoding.hpp"
#include "platform/client/RedirectTrail.hpp"
#include "platform/client/Target.hpp"
#include "platform/client/TlsContext.hpp"
#include "platform/text/Ascii.hpp"
#include "platform/uri/Uri.hpp"

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::platform::client {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::system_clock;

constexpr milliseconds kDefaultDelay = 1s;

// 429 and 503 are re-sent once, after a wait, whatever the method.
static bool isResendStatus(int status) { return status == 429 || status == 503; }

// The idempotent methods of RFC 9110 section 9.2.2, the only ones re-sent after an unanswered request.
static bool isIdempotent(std::string_view method) {
  constexpr std::array<std::string_view, 6> kIdempotent{"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"};
  return std::find(kIdempotent.begin(), kIdempotent.end(), method) != kIdempotent.end();
}

// Saturates at `bound`, so a huge number of seconds cannot overflow the conversion.
static std::optional<milliseconds> deltaSeconds(std::string_view text, milliseconds bound) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  const auto limit = static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::seconds>(bound).count());
  if (error == std::errc::result_out_of_range || seconds > limit) return bound;
  return std::chrono::seconds(seconds);
}

// HTTP-dates in the three forms RFC 9110 section 5.6.7 requires a recipient to accept.
static std::optional<system_clock::time_point> httpDate(const std::string& text) {
  for (const char* format :
       {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
    std::tm fields{};
    const char* end = strptime(text.c_str(), format, &fields);
    if (end && *end == '\0') return system_clock::from_time_t(timegm(&fields));
  }
  return std::nullopt;
}

static std::optional<milliseconds> askedDelay(std::string_view value, system_clock::time_point now,
                                              milliseconds bound) {
  if (auto delta = deltaSeconds(value, bound)) return delta;
  if (auto date = httpDate(std::string(value))) return std::chrono::floor<milliseconds>(*date - now);
  return std::nullopt;
}

milliseconds resendDelay(const http::Headers& replyHeaders, system_clock::time_point now,
                         milliseconds bound) {
  const std::optional<std::string_view> value = replyHeaders.get("Retry-After");
  const milliseconds asked =
      value ? askedDelay(text::trimBlanks(*value), now, bound).value_or(kDefaultDelay) : kDefaultDelay;
  return std::min(asked > 0ms ? asked : kDefaultDelay, bound);
}

// The cookies of one request: taken from each of its replies and sent back on its redirects and re-send.
// A cookie goes back only to the host that set it; its attributes are not read, since the store lives no
// longer than one request to one RD service.
class CookieStore {
 public:
  // Keeps the name and value of every "Set-Cookie" of a reply from `host`, a later value replacing an
  // earlier.
  void take(std::string_view host, const http::Headers& replyHeaders);
  // The "Cookie" value for a request to `host` ("a=1; b=2"), empty when there is none.
  std::string cookieHeader(std::string_view host) const;

 private:
  struct Cookie {
    std::string host;
    std::string name;
    std::string value;
  };
  void keep(std::string_view host, std::string_view setCookie);

  std::vector<Cookie> cookies_;
};

void CookieStore::take(std::string_view host, const http::Headers& replyHeaders) {
  for (const std::string_view setCookie : replyHeaders.getAll("Set-Cookie")) keep(host, setCookie);
}

// RFC 6265 section 5.2: the pair is the text before the first ";", split at its first "=".
void CookieStore::keep(std::string_view host, std::string_view setCookie) {
  const std::string_view pair = setCookie.substr(0, setCookie.find(';'));
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view name = text::trimBlanks(pair.substr(0, equals));
  if (name.empty()) return;
  const std::string_view value = text::trimBlanks(pair.substr(equals + 1));
  auto same = [&](const Cookie& c) { return boost::beast::iequals(c.host, host) && c.name == name; };
  std::erase_if(cookies_, same);
  cookies_.push_back({std::string(host), std::string(name), std::string(value)});
}

std::string CookieStore::cookieHeader(std::string_view host) const {
  std::string header;
  for (const Cookie& cookie : cookies_) {
    if (!boost::beast::iequals(cookie.host, host)) continue;
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

// What one request owns across its redirects and re-send: the cookies, and the TLS context once a TLS
// connection needs it.
class RequestSession {
 public:
  explicit RequestSession(const ClientOptions& options);

  // Sends once over a new connection, closed again before this returns, and reads the whole reply into room
  // that `memory` grants; its body is as received. Throws UnansweredRequest or ClientError.
  ClientReply send(const ClientRequest& request, const Target& target, ReplyMemory& memory);

 private:
  boost::asio::ssl::context& tlsContext();

  ClientOptions options_;
  // Made only after a TCP connection to an https target stands, so a refused port costs no TLS set-up and
  // no trust store load.
  std::optional<boost::asio::ssl::context> tls_;
  CookieStore cookies_;
};

// The head is built before connecting, so a request the client cannot send never opens a connection.
RequestSession::RequestSession(const ClientOptions& options) : options_(options) {}

boost::asio::ssl::context& RequestSession::tlsContext() {
  if (!tls_) tls_.emplace(makeTlsContext(options_.trust));
  return *tls_;
}

ClientReply RequestSession::send(const ClientRequest& request, const Target& target, ReplyMemory& memory) {
  const std::string head = requestHead(request, target, cookies_.cookieHeader(target.host));
  Connection connection(options_);
  connection.connect(target);
  if (target.tls) connection.handshake(tlsContext(), target);
  ClientReply reply = connection.exchange(head, request.body, request.method == "HEAD", memory);
  cookies_.take(target.host, reply.headers);
  return reply;
}

HttpClient::HttpClient(ClientOptions options)
    : options_(options), session_(std::make_unique<RequestSession>(options_)) {}

HttpClient::~HttpClient() = default;

ClientReply HttpClient::execute(ClientRequest request) {
  Target target = makeTarget(uri::parseUri(request.uri));
  Hop hop{std::move(request), std::move(target)};
  RedirectTrail trail;
  // Every reply of the request, on each hop and decoded, is read within this one share.
  ReplyMemory memory;
  for (;;) {
    ClientReply reply = sendWithResend(hop, memory);
    std::optional<Hop> next = trail.follow(hop, reply);
    if (!next) {
      decodeContent(reply, memory);
      return reply;
    }
    hop = std::move(*next);
  }
}

// Nothing when the request went unanswered and may go again; RDSERVICE and CAPTURE are not idempotent, so a
// capture is never sent twice because of a broken connection.
std::optional<ClientReply> HttpClient::sendFirst(const Hop& hop, ReplyMemory& memory) {
  try {
    return session_->send(hop.request, hop.target, memory);
  } catch (const UnansweredRequest&) {
    if (!isIdempotent(hop.request.method)) throw;
    return std::nullopt;
  }
}

ClientReply HttpClient::sendWithResend(const Hop& hop, ReplyMemory& memory) {
  std::optional<ClientReply> first = sendFirst(hop, memory);
  if (first && !isResendStatus(first->status)) return std::move(*first);
  if (first) {
    std::this_thread::sleep_for(
        resendDelay(first->headers, std::chrono::system_clock::now(), options_.maxRetryWait));
  }
  return session_->send(hop.request, hop.target, memory);
}

}  // namespace quorvane::platform::client
