// Names are listed rather than left to OpenSSL's defaults, because a configuration file's system defaults
// replace those defaults for every context that sets nothing itself.
#include "support/TlsChoices.hpp"

#include <openssl/err.h>

#include <memory>
#include <stdexcept>

namespace quorvane::testsupport {
namespace {

constexpr const char* kSuites = "ALL:!aNULL:@SECLEVEL=0";
constexpr const char* kTls13Suites =
    "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256:TLS_AES_128_CCM_SHA256:"
    "TLS_AES_128_CCM_8_SHA256";
constexpr const char* kSchemes =
    "ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512:ECDSA+SHA224:ECDSA+SHA1:ed25519:ed448:"
    "rsa_pss_pss_sha256:rsa_pss_pss_sha384:rsa_pss_pss_sha512:rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:"
    "rsa_pss_rsae_sha512:RSA+SHA256:RSA+SHA384:RSA+SHA512:RSA+SHA224:RSA+SHA1:"
    "DSA+SHA256:DSA+SHA384:DSA+SHA512:DSA+SHA224:DSA+SHA1";
constexpr const char* kGroups =
    "X25519:P-256:P-384:P-521:X448:P-224:P-192:secp160r1:ffdhe2048:ffdhe3072:ffdhe4096";

void require(int done, const char* what) {
  if (!done) throw std::runtime_error(std::string("test TLS set-up failed: ") + what);
}

}  // namespace

void offerEverything(SSL_CTX* context) {
  SSL_CTX_set_security_level(context, 0);
  require(SSL_CTX_set_min_proto_version(context, 0), "lowest protocol version");
  require(SSL_CTX_set_max_proto_version(context, 0), "highest protocol version");
  require(SSL_CTX_set_cipher_list(context, kSuites), "cipher suites");
  require(SSL_CTX_set_ciphersuites(context, kTls13Suites), "TLS 1.3 cipher suites");
  require(SSL_CTX_set1_sigalgs_list(context, kSchemes), "signature schemes");
  require(SSL_CTX_set1_groups_list(context, kGroups), "groups");
}

std::string missingDheDss() {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_method()), SSL_CTX_free);
  const bool found = context && SSL_CTX_set_cipher_list(context.get(), "kDHE+aDSS:@SECLEVEL=0");
  ERR_clear_error();
  if (found) return {};
  return "the installed OpenSSL has no DHE-DSS cipher suite, without which no DSA certificate can be served";
}

}  // namespace quorvane::testsupport
