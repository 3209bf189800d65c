// The limits on algorithms and key sizes that every certificate of a peer's chain must keep, whatever the
// trust decision says about the chain.
#pragma once

#include <openssl/x509.h>

namespace quorvane::platform::client {

// X509_V_OK when `certificate` keeps the limits, otherwise the verification error that says which it breaks:
// an MD2 or MD5 signature, an RSA or DSA key under 1024 bits, or an EC key under 224 bits. `depth` 0 is the
// peer's own certificate.
int certificateLimitFault(X509* certificate, int depth);

}  // namespace quorvane::platform::client
