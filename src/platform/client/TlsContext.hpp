// TLS for the client: the context one client builds when it first makes a TLS connection, the settings each
// TLS connection gets for its peer's name, and the limits on algorithms and key sizes that every certificate
// of a peer's chain must keep, whatever the trust decision says about the chain.
#pragma once

#include "platform/client/HttpClient.hpp"

#include <boost/asio/ssl/context.hpp>
#include <openssl/x509.h>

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

// X509_V_OK when `certificate` keeps the limits, otherwise the verification error that says which it breaks:
// an MD2 or MD5 signature, an RSA or DSA key under 1024 bits, or an EC key under 224 bits. `depth` 0 is the
// peer's own certificate.
int certificateLimitFault(X509* certificate, int depth);

}  // namespace quorvane::platform::client
