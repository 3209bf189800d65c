// Security level 1 instead of the distribution's level 2: the limits the client must keep are RSA and DSA
// keys of 1024 bits and EC keys of 224 bits, and certificateLimitFault enforces those on every chain.
// Versions, suites, signature schemes and groups are all set here, because a system-wide OpenSSL
// configuration replaces the library's defaults for every context that leaves them alone, and would make
// certificates within those limits unreachable.
#include "platform/client/TlsContext.hpp"

#include "platform/client/HttpClient.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/verify_context.hpp>
#include <boost/asio/ssl/verify_mode.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace quorvane::platform::client {

namespace ssl = boost::asio::ssl;

// The certificate limits are checked here rather than left to OpenSSL's security level: the level skips the
// signature of a self-signed certificate, and a trust-all decision would override the level's own
// verification errors.
static bool hasWeakSignature(X509* certificate) {
  int digest = NID_undef;
  // Also finds the digest inside an RSA-PSS signature's parameters. A signature OpenSSL cannot read at all is
  // left to its own verification.
  if (!X509_get_signature_info(certificate, &digest, nullptr, nullptr, nullptr)) return false;
  return digest == NID_md5 || digest == NID_md2;
}

static int minimumKeyBits(const EVP_PKEY* key) {
  if (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS") || EVP_PKEY_is_a(key, "DSA")) return 1024;
  if (EVP_PKEY_is_a(key, "EC")) return 224;
  return 0;
}

static bool hasSmallKey(X509* certificate) {
  const EVP_PKEY* key = X509_get0_pubkey(certificate);
  if (!key) return true;
  return EVP_PKEY_get_bits(key) < minimumKeyBits(key);
}

int certificateLimitFault(X509* certificate, int depth) {
  if (!certificate) return X509_V_ERR_UNSPECIFIED;
  if (hasSmallKey(certificate)) return depth == 0 ? X509_V_ERR_EE_KEY_TOO_SMALL : X509_V_ERR_CA_KEY_TOO_SMALL;
  if (hasWeakSignature(certificate)) return X509_V_ERR_CA_MD_TOO_WEAK;
  return X509_V_OK;
}

// OpenSSL's default suites spelled out as the library defines them (ALL less COMPLEMENTOFDEFAULT and eNULL),
// removed with "-" rather than "!" so that the DHE-DSS suites a DSA certificate needs can be put back, last;
// a library built without them simply has none. Then the names that the refused TLS and SSL suite families
// map to are removed for good.
constexpr const char* kCipherList =
    "ALL:-COMPLEMENTOFDEFAULT:-eNULL:kDHE+aDSS:!NULL:!aNULL:!EXPORT:!DES:!3DES:!RC4:!RC2";
constexpr const char* kTls13Suites =
    "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";
// Every scheme of TLS 1.2 and 1.3; the security level drops those too weak for it.
constexpr const char* kSignatureSchemes =
    "ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512:ed25519:ed448:rsa_pss_pss_sha256:rsa_pss_pss_sha384:"
    "rsa_pss_pss_sha512:rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:rsa_pss_rsae_sha512:RSA+SHA256:RSA+SHA384:"
    "RSA+SHA512:DSA+SHA256:DSA+SHA384:DSA+SHA512:ECDSA+SHA224:RSA+SHA224:DSA+SHA224:ECDSA+SHA1:RSA+SHA1:"
    "DSA+SHA1";
// OpenSSL's default groups and P-224: in TLS 1.2 a server may only use an EC certificate on a curve the
// client names here.
constexpr const char* kGroups = "X25519:P-256:X448:P-521:P-384:P-224:ffdhe2048:ffdhe3072:ffdhe4096";

[[noreturn]] static void fail(const std::string& what) {
  char reason[256] = "no reason given";
  if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  throw ClientError("TLS set-up failed: " + what + ": " + reason);
}

static bool judgeCertificate(TlsTrust trust, bool preverified, ssl::verify_context& verify) {
  X509_STORE_CTX* store = verify.native_handle();
  const int fault =
      certificateLimitFault(X509_STORE_CTX_get_current_cert(store), X509_STORE_CTX_get_error_depth(store));
  if (fault != X509_V_OK) {
    X509_STORE_CTX_set_error(store, fault);
    return false;
  }
  return trust == TlsTrust::TrustAll || preverified;
}

static void configure(ssl::context& context, TlsTrust trust) {
  SSL_CTX* native = context.native_handle();
  SSL_CTX_clear_options(native, SSL_OP_NO_TLSv1_2 | SSL_OP_NO_TLSv1_3);
  if (!SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION)) fail("protocol versions");
  if (!SSL_CTX_set_max_proto_version(native, 0)) fail("protocol versions");
  SSL_CTX_set_security_level(native, 1);
  if (!SSL_CTX_set_cipher_list(native, kCipherList)) fail("cipher suites");
  if (!SSL_CTX_set_ciphersuites(native, kTls13Suites)) fail("TLS 1.3 cipher suites");
  if (!SSL_CTX_set1_sigalgs_list(native, kSignatureSchemes)) fail("signature schemes");
  if (!SSL_CTX_set1_groups_list(native, kGroups)) fail("groups");
  if (trust == TlsTrust::Standard && !SSL_CTX_set_default_verify_paths(native)) fail("default trust store");
  context.set_verify_mode(ssl::verify_peer);
  context.set_verify_callback([trust](bool preverified, ssl::verify_context& verify) {
    return judgeCertificate(trust, preverified, verify);
  });
}

ssl::context makeTlsContext(TlsTrust trust) {
  try {
    ssl::context context(ssl::context::tls_client);
    configure(context, trust);
    return context;
  } catch (const boost::system::system_error& error) {
    throw ClientError(std::string("TLS set-up failed: ") + error.what());
  }
}

static bool isAddress(const std::string& host) {
  boost::system::error_code error;
  boost::asio::ip::make_address(host, error);
  return !error;
}

void prepareTlsConnection(SSL* connection, TlsTrust trust, const std::string& host) {
  const bool address = isAddress(host);
  if (!address && !SSL_set_tlsext_host_name(connection, host.c_str())) fail("server name");
  if (trust == TlsTrust::TrustAll) return;
  X509_VERIFY_PARAM* param = SSL_get0_param(connection);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  const int set = address ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                          : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  if (!set) fail("expected host name");
}

}  // namespace quorvane::platform::client
