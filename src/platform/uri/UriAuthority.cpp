// A server authority is tried first; only when it fails is the text taken as a registry name, and only when
// that fails too is the server's own fault reported (it is the more precise one).
#include "platform/uri/UriAuthority.hpp"

#include "platform/uri/UriChars.hpp"
#include "platform/uri/UriHost.hpp"

#include <limits>
#include <string>

namespace quorvane::platform::uri {
namespace {

using namespace chars;

struct Fault {
  const char* reason;
  std::size_t index;
};

struct Server {
  std::optional<std::string> userInfo;
  std::optional<std::string> host;
  int port = -1;
  std::optional<Fault> fault;
};

// Every character that may stand in some authority: the registry-name set holds all server characters
// except the brackets of an IPv6 literal.
bool isAuthorityChar(char c) { return isRegNameChar(c) || c == '[' || c == ']'; }

std::string textOf(std::string_view input, std::size_t from, std::size_t to) {
  return std::string(input.substr(from, to - from));
}

// Parses the host at `from` into `server`; returns where the host ends.
std::size_t readHost(std::string_view input, std::size_t from, std::size_t to, Server& server) {
  if (from == to) {
    server.fault = Fault{"Expected host", from};
    return to;
  }
  if (input[from] == '[') {
    const std::size_t close = input.substr(0, to).find(']', from);
    if (close == std::string_view::npos) {
      server.fault = Fault{"Expected closing bracket for IPv6 address", to};
      return to;
    }
    if (auto fault = ipv6Fault(input, from + 1, close)) {
      server.fault = Fault{"Malformed IPv6 address", *fault};
      return to;
    }
    server.host = textOf(input, from, close + 1);
    return close + 1;
  }
  const std::size_t end = std::min(input.substr(0, to).find(':', from), to);
  const std::string_view host = input.substr(from, end - from);
  if (isIpv4Address(host) || isHostname(host)) {
    server.host = std::string(host);
    return end;
  }
  const auto bad =
      findIllegal(input, from, end, [](char c) { return isAlphanum(c) || c == '-' || c == '.'; });
  server.fault = bad ? Fault{"Illegal character in hostname", *bad} : Fault{"Malformed hostname", from};
  return to;
}

void readPort(std::string_view input, std::size_t from, std::size_t to, Server& server) {
  if (input[from] != ':') {
    server.fault = Fault{"Illegal character after IPv6 address", from};
    return;
  }
  long long value = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (!isDigit(input[i])) {
      server.fault = Fault{"Illegal character in port number", i};
      return;
    }
    value = value * 10 + (input[i] - '0');
    if (value > std::numeric_limits<int>::max()) {
      server.fault = Fault{"Port number out of range", from + 1};
      return;
    }
  }
  if (from + 1 < to) server.port = static_cast<int>(value);
}

// server = [ [ userinfo "@" ] hostport ]
Server readServer(std::string_view input, std::size_t from, std::size_t to) {
  Server server;
  if (from == to) return server;
  std::size_t at = from;
  const std::size_t atSign = input.substr(0, to).find('@', from);
  if (atSign != std::string_view::npos) {
    if (auto bad = findIllegal(input, from, atSign, isUserInfoChar)) {
      server.fault = Fault{"Illegal character in user info", *bad};
      return server;
    }
    server.userInfo = textOf(input, from, atSign);
    at = atSign + 1;
  }
  const std::size_t hostEnd = readHost(input, at, to, server);
  if (!server.fault && hostEnd < to) readPort(input, hostEnd, to, server);
  return server;
}

bool isRegName(std::string_view input, std::size_t from, std::size_t to) {
  return from < to && !findIllegal(input, from, to, isRegNameChar);
}

}  // namespace

void parseAuthority(std::string_view input, std::size_t from, std::size_t to, Uri& uri) {
  uri.authority = textOf(input, from, to);
  // A character that no authority form allows condemns the authority as a whole, so the error points at
  // where the authority begins.
  if (findIllegal(input, from, to, isAuthorityChar)) {
    throw UriSyntaxError(std::string(input), "Illegal character in authority",
                         static_cast<std::ptrdiff_t>(from));
  }
  Server server = readServer(input, from, to);
  if (!server.fault) {
    uri.serverAuthority = true;
    uri.userInfo = std::move(server.userInfo);
    uri.host = std::move(server.host);
    uri.port = server.port;
    return;
  }
  if (isRegName(input, from, to)) return;
  throw UriSyntaxError(std::string(input), server.fault->reason,
                       static_cast<std::ptrdiff_t>(server.fault->index));
}

}  // namespace quorvane::platform::uri
