// TLS for the client: the context one client builds when it first makes a TLS connection, and the settings
// each TLS connection gets for its peer's name.
#pragma once

#include "platform/client/ClientOptions.hpp"

#include <boost/asio/ssl/context.hpp>

#include <string>

namespace quorvane::platform::client {

// TLS 1.2 and 1.3, OpenSSL's default suites and the DHE-DSS ones less the null, anonymous, export, DES, 3DES,
// RC4 and RC2 ones, every signature scheme, the default groups and P-224, whatever the system-wide OpenSSL
// configuration says; the certificate limits on every chain, and the trust decision; the standard trust
// loads the platform's default trust store. Throws ClientError when the context cannot be made.
boost::asio::ssl::context makeTlsContext(TlsTrust trust);

// Server name indication for a host name (never for an address, RFC 6066 section 3) and, for the standard
// trust, the host name or IP address the peer's certificate must name.
void prepareTlsConnection(SSL* connection, TlsTrust trust, const std::string& host);

}  // namespace quorvane::platform::client
