// What the test peers offer in TLS: everything the installed OpenSSL can do, set on each context, so that no
// system-wide OpenSSL configuration narrows what a test sees.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace quorvane::testsupport {

// Every protocol version, cipher suite, signature scheme and group at security level 0, except anonymous
// suites, so that a handshake fails only where the other side refuses.
void offerEverything(SSL_CTX* context);

// Empty when the installed OpenSSL has a DHE-DSS suite, which serving a DSA certificate needs; otherwise the
// reason a test of DSA certificates cannot run here.
std::string missingDheDss();

}  // namespace quorvane::testsupport
